// The single-movie document "report.xml" that the details pane shows.
#include "report_generator/CXMLReport.h"
#include "report_generator/XmlText.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

using namespace vnpages;

bool CXMLReport::WriteXML(bool ViewReportOnly)
{
    if (ViewReportOnly)
        return WriteXSLViewReport();
    regenerateIfDue();
    return true;
}

bool CXMLReport::WriteXSLViewReport()
{
    const QString proc = QStringLiteral("WriteXSLViewReport");
    const QString path = reportsFolder() + QStringLiteral("/report.xml");
    try {
        if (!StyleSheetIsCurrent(QStringLiteral("report.h")))
            WriteXSL(QStringLiteral("report.h"));

        DocWriter out(path);
        if (!out.open()) {
            RecordLog(QStringLiteral("CXMLReport"), proc, QStringLiteral("Unable to write ") + out.errorText(), LogLevel::Error);
            // The pane must not go on showing the movie shown before.
            QFile::remove(path);
            return false;
        }
        out.line(QStringLiteral("<?xml version='1.0' encoding='ISO-8859-1'?>"));
        out.line(QStringLiteral("<?xml-stylesheet type='text/xsl' href='report.xsl'?>"));
        out.line(QString());
        out.line(QStringLiteral("<movie>"));

        auto element = [&out](const char *name, const QString &escaped) {
            const QLatin1String n(name);
            out.line(QString(QStringLiteral("    <") + n + QLatin1Char('>') + escaped + QStringLiteral("</") + n + QLatin1Char('>')));
        };
        // The title arrives with its "&" already escaped.
        element("title", escapeKeepingReferences(m_Title));
        element("yearreleased", escapeText(m_YearReleased));
        element("runningtime", escapeText(m_RunningTime));
        element("studio", escapeText(m_Studio));
        element("genre", escapeText(m_Genre));
        element("presentation", escapeText(m_Presentation));
        element("movietype", escapeText(m_MovieType));
        element("format", escapeText(m_MovieFormat));
        element("edition", escapeText(m_Edition));
        element("language", escapeText(m_Language));
        element("owner", escapeText(m_Owner));
        element("encoding", escapeText(m_Encoding));
        element("layers", escapeText(m_Layers));
        element("sides", escapeText(m_Sides));
        element("rating", escapeText(m_Rating));
        element("frontcoverpic", escapeText(m_FrontCoverPic));
        element("backcoverpic", escapeText(m_BackCoverPic));

        for (qsizetype i = 0; i < m_Actors.size(); ++i) {
            if (m_Actors.at(i).isEmpty())
                continue;
            // An actor without a stored character gets an empty one, never a neighbour's.
            QString character = escapeText(i < m_Characters.size() ? m_Characters.at(i) : QString());
            character.replace(QLatin1Char('\''), QLatin1String("&#39;"));
            character.replace(QLatin1Char('"'), QLatin1String("&#34;"));
            out.line(QString(QStringLiteral("    <actors character='") + character + QStringLiteral("'>") +
                             escapeText(m_Actors.at(i)) + QStringLiteral("</actors>")));
        }
        const std::pair<const char *, const QStringList *> lists[] = {
            {"writers", &m_Writers},       {"directors", &m_Directors}, {"producers", &m_Producers},
            {"execproducers", &m_ExecProducers}, {"miscdata", &m_MiscData},
        };
        for (const auto &[name, list] : lists) {
            for (const QString &entry : *list) {
                if (!entry.isEmpty())
                    element(name, escapeText(entry));
            }
        }
        for (const LinkEntry &l : std::as_const(m_Links)) {
            if (l.Link.isEmpty())
                continue;
            QString text = escapeText(l.Text);
            text.replace(QLatin1Char('"'), QLatin1String("&#34;"));
            // The address arrives with its "&" already escaped.
            out.line(QString(QStringLiteral("    <link linktext=\"") + text + QStringLiteral("\">") +
                             escapeKeepingReferences(l.Link) + QStringLiteral("</link>")));
        }
        for (const QString &entry : std::as_const(m_IFrames)) {
            if (!entry.isEmpty())
                element("iframe", escapeKeepingReferences(entry));
        }
        out.line(QStringLiteral("</movie>"));

        if (!out.commit()) {
            RecordLog(QStringLiteral("CXMLReport"), proc, QStringLiteral("Unable to write ") + out.errorText(), LogLevel::Error);
            QFile::remove(path);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        RecordLog(QStringLiteral("CXMLReport"), proc, QString::fromLocal8Bit(e.what()), LogLevel::Error);
        QFile::remove(path);
        return false;
    }
}
