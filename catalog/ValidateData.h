#pragma once
// The start-up data check: repairs empty running times when "VerifyOnStartup" is on.
#include "catalog/Export.h"

#include <QSqlDatabase>
#include <functional>
#include <memory>

class DbConnection;

namespace catalog {

// Which running times count as empty and become "0:00".
enum class EmptyRunningTimes {
    MissingOrColon,  // a missing one and ":00" (the builder's check, on every run)
    AnyEmpty,        // those, "0" and an empty text (the start-up data check)
};
// Through the running-time index, so only the rows it changes are read; throws SqlFailure.
VN_CATALOG_EXPORT void RepairEmptyRunningTimes(QSqlDatabase &db, EmptyRunningTimes which);

} // namespace catalog

// Creates a CValidateData of that catalogue file and runs ValidateData(false).
VN_CATALOG_EXPORT void VerifyData(const QString &catalogFile);

// The catalogue builder's structure check, run by ValidateData(true). The program installs
// it; the catalogue layer cannot reach the builder itself.
VN_CATALOG_EXPORT void SetStructureCheck(std::function<void()> check);

class VN_CATALOG_EXPORT CValidateData {
public:
    // Opens the catalogue file when it exists; never creates it.
    explicit CValidateData(const QString &catalogFile);
    ~CValidateData();
    CValidateData(const CValidateData &) = delete;
    CValidateData &operator=(const CValidateData &) = delete;

    void ValidateData(bool checkStructure = false);
    bool isOpen() const;

private:
    std::unique_ptr<DbConnection> m_db;
};
