/*
 * Repairs empty running times in a catalogue at start-up, after an optional structure check
 * supplied from outside. A CValidateData opens the file for writing in its constructor,
 * ValidateData() does the work, and the destructor closes the connection. SQL failures and
 * standard exceptions are logged there instead of reaching the caller, so the program goes on with
 * the catalogue as it is. RepairEmptyRunningTimes itself works on the connection it is given and
 * leaves failures to its caller.
 */
#include "catalog/ValidateData.h"

#include "catalog/SqlUtil.h"
#include "core/Database.h"
#include "core/RunLog.h"

#include <QFileInfo>

#include <exception>

namespace catalog {

// AnyEmpty covers NULL, '0', ':00' and the empty text; the narrower choice covers NULL and ':00',
// so a '0' stays. The new value '0:00' meets neither condition, so a second run finds nothing to
// change.
void RepairEmptyRunningTimes(QSqlDatabase &db, EmptyRunningTimes which)
{
    // Each term is a search of the running-time index (other forms of zero, "00:00" or "0:0",
    // stay as they are).
    Exec(db, which == EmptyRunningTimes::AnyEmpty
                 ? QStringLiteral("UPDATE Vondrel SET RunningTime='0:00' WHERE RunningTime IS NULL OR RunningTime='0' "
                                  "OR RunningTime=':00' OR RunningTime=''")
                 : QStringLiteral("UPDATE Vondrel SET RunningTime='0:00' WHERE RunningTime=':00' OR RunningTime IS NULL"),
         QStringLiteral("repairing empty running times"));
}

} // namespace catalog

namespace {

std::function<void()> &structureCheck()
{
    // Created on the first call, so a check can be registered during static initialisation,
    // whatever the order in which other source files are initialised.
    static std::function<void()> check;
    return check;
}

} // namespace

void SetStructureCheck(std::function<void()> check)
{
    // Replaces the check set before. An empty function turns it off, since ValidateData() tests
    // for one before the call.
    structureCheck() = std::move(check);
}

CValidateData::CValidateData(const QString &catalogFile)
{
    try {
        // A missing file is not logged: m_db stays empty, isOpen() is false and ValidateData()
        // leaves the repair out.
        if (!QFileInfo::exists(catalogFile))
            return;
        m_db = std::make_unique<DbConnection>(catalogFile, DbOpenMode::ReadWrite, QStringLiteral("CValidateData"));
        if (!m_db->isOpen()) {
            RecordLog(QStringLiteral("CValidateData"), QStringLiteral("Class_Initialize"), m_db->errorText(), LogLevel::Error);
            m_db.reset();
        }
    } catch (const std::exception &e) {
        RecordLog(QStringLiteral("CValidateData"), QStringLiteral("Class_Initialize"), QString::fromLocal8Bit(e.what()), LogLevel::Error);
        m_db.reset();
    }
}

CValidateData::~CValidateData()
{
    try {
        m_db.reset();
    } catch (...) {
        RecordLog(QStringLiteral("CValidateData"), QStringLiteral("Class_Terminate"), QStringLiteral("Closing failed"), LogLevel::Error);
    }
}

bool CValidateData::isOpen() const
{
    return m_db && m_db->isOpen();
}

void CValidateData::ValidateData(bool checkStructure)
{
    try {
        // Runs before the test for an open connection, so the structure check is made even when
        // this object could not open its file. If it throws a standard exception, that is logged
        // below and the running times are not repaired.
        if (checkStructure && structureCheck())
            structureCheck()();
        if (!isOpen())
            return;
        catalog::RepairEmptyRunningTimes(m_db->db(), catalog::EmptyRunningTimes::AnyEmpty);
    } catch (const catalog::SqlFailure &e) {
        // A catalogue nobody may write to (the start-up has said so) is not checked: logged,
        // also to the system log, as the run log beside it may be read-only too.
        if (e.readOnly) {
            RecordLog(QStringLiteral("CValidateData"), QStringLiteral("ValidateData"),
                      QStringLiteral("The start-up check of the catalogue's running times was not made: the catalogue "
                                     "cannot be written (%1).")
                          .arg(e.message),
                      LogLevel::Warning, true);
            return;
        }
        RecordLog(QStringLiteral("CValidateData"), QStringLiteral("ValidateData"),
                  QStringLiteral("The start-up check of the catalogue could not repair its empty running times: %1. "
                                 "The catalogue is used as it is.")
                      .arg(e.message),
                  LogLevel::Error, false, true);
    } catch (const std::exception &e) {
        RecordLog(QStringLiteral("CValidateData"), QStringLiteral("ValidateData"), QString::fromLocal8Bit(e.what()), LogLevel::Error,
                  false, true);
    }
}

void VerifyData(const QString &catalogFile)
{
    // The connection lasts as long as this local object, so it is closed again by the time the
    // function returns. The structure check is left out here.
    CValidateData check(catalogFile);
    check.ValidateData(false);
}
