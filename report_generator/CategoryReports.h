#pragma once
// The eleven reports of the whole collection and their change stamp "report.dat": which of
// them are due, and writing them, one alone or all side by side.
#include "report_generator/Export.h"
#include "platform/EventPump.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace vnpages {

struct ReportSpec;
struct WriteWork;
struct WriterJob;

class VN_PAGES_EXPORT CategoryReports {
public:
    // Reads that catalogue and writes into that folder; `working` marks the caller busy
    // (true) or ready (false) around a regeneration.
    CategoryReports(const QString &connectString, const QString &reportsFolder, std::function<void(bool)> working);

    // The category reports, when they are due; see CXMLReport.
    void regenerateIfDue();
    bool WriteReportIfDue(const QString &file, const std::function<void(WriteWork &)> &waiting = {});
    static bool ReportFigures(const QString &xmlPath, qint64 *groups, qint64 *movies);

    bool WriteAllReports();
    bool WriteTitleReports();
    bool WriteYearReports();
    bool WriteActorReports();
    bool WriteCharacterReports();
    bool WriteDirectorReports();
    bool WriteProducerReports();
    bool WriteExecProducerReports();
    bool WriteWriterReports();
    bool WriteStudioReports();
    bool WriteRunningTimeReports();

    static void setStretchStartHook(std::function<void()> hook);

private:
    // One report writer on this thread, its failure logged under its own name.
    bool runWriter(const ReportSpec &spec);
    // The reports of a regeneration that are due, and what the stamp records them at.
    struct DueCheck {
        QString stampPath;
        QString print;  // the catalogue's change mark; empty when it could not be read
        QDateTime started;
        std::vector<const ReportSpec *> due;
    };
    // Which of `wanted` are due; true when any is.
    bool checkDue(const std::vector<const ReportSpec *> &wanted, DueCheck &check);
    // Records in the stamp that these were written whole at the check's mark.
    void recordWritten(const DueCheck &check, const std::vector<const ReportSpec *> &written,
                       const std::vector<const WriterJob *> &jobs);
    // The writers at once; which of them were written whole.
    std::vector<bool> writeAllSideBySide(const std::vector<const ReportSpec *> &specs, std::vector<WriterJob> &jobs);
    const QString &reportsFolder() const { return m_reportsFolder; }
    // Lets pending events, user input included, run at most every 50 ms.
    void pumpEvents();

    QString m_CatalogConnectString;
    QString m_reportsFolder;
    std::function<void(bool)> m_working;
    platform::EventPump m_pump{platform::EventPump::First::RunsAtOnce};
};

}  // namespace vnpages
