// Style sheets: the templates of "templates" expanded with the report colours.
#include "report_generator/CXMLReport.h"
#include "report_generator/XmlText.h"

#include "core/TextRoutines.h"
#include "platform/Folders.h"
#include "platform/TextFile.h"

#include <QFileInfo>

#include <exception>

using namespace vnpages;

namespace {

// The delivered sheets are a few kilobytes; a template whose loops would make more than this
// is refused before minutes of work and a full disk, and the sheet it would replace is kept.
constexpr qint64 kLargestStyleSheet = 2 * 1024 * 1024;

// The line is not trimmed, so an indented "for i =" is ordinary text.
bool isLoopHead(const QString &line)
{
    return line.left(7).toLower() == QLatin1String("for i =");
}

bool isLoopEnd(const QString &line)
{
    return line.left(4).toLower() == QLatin1String("next");
}

// Leaves value untouched when it returns false, whether the text is not a number or is out of
// range.
bool toInt16(const QString &text, qint16 &value)
{
    bool ok = false;
    const int v = trimBlanks(text).toInt(&ok);
    if (!ok || v < -32768 || v > 32767)
        return false;
    value = qint16(v);
    return true;
}

// Start and end of "for i = START to END"; false when either is not a 16-bit whole number.
bool readLoopHead(const QString &line, qint16 &first, qint16 &last)
{
    // START is taken from the fixed position 8, just after "for i = ", up to the next blank. In
    // "for i = 1 to 10" the blank is at 9 and "to " at 10, giving "1" and "10". A second blank
    // after "=" makes START empty and the head is refused.
    const qsizetype blank = line.indexOf(QLatin1Char(' '), 8);
    if (blank < 0)
        return false;
    const qsizetype to = line.indexOf(QLatin1String("to "), 0, Qt::CaseInsensitive);
    if (to < 0)
        return false;
    return toInt16(line.mid(8, blank - 8), first) && toInt16(line.mid(to + 3), last);
}

QString unrolled(QString line, int n)
{
    const QString v = QString::number(n);
    // The longer forms go first, since the shorter ones are parts of them. For n = 3, `" & i &
    // "px` becomes `3px`; had ` & i` been replaced first, `"3 & "px` would remain.
    line.replace(QLatin1String("\" & i & \""), v);
    line.replace(QLatin1String("i & \""), v);
    line.replace(QLatin1String("\" & i"), v);
    line.replace(QLatin1String(" & i & "), v);
    line.replace(QLatin1String("i  "), v);
    line.replace(QLatin1String(" & i"), v);
    return line;
}

} // namespace

// Fills lines from index 0, overwriting what is there before appending. On failure lines is left
// as it came, which WriteXSL relies on when a template is missing.
bool CXMLReport::ParseFile(const QString &path, QStringList &lines)
{
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        RecordLog(QStringLiteral("CXMLReport"), QStringLiteral("ParseFile"), QStringLiteral("Unable to find file: ") + path, LogLevel::Information);
        return false;
    }
    QStringList raw;
    if (!platform::readLines(path, raw)) {
        RecordLog(QStringLiteral("CXMLReport"), QStringLiteral("ParseFile"), QStringLiteral("Unable to read file: ") + path, LogLevel::Information);
        return false;
    }
    qsizetype count = 0;
    for (QString line : std::as_const(raw)) {
        if (trimBlanks(line).isEmpty())
            continue;
        // "//" starts a comment unless it belongs to the line's first "http://".
        const qsizetype slashes = line.indexOf(QLatin1String("//"));
        const qsizetype http = line.indexOf(QLatin1String("http://"));
        if (slashes >= 0 && !(http >= 0 && http == slashes - 5))
            line.truncate(slashes);
        // Checked again because a line holding nothing but a comment is blank once it is cut.
        if (trimBlanks(line).isEmpty())
            continue;
        if (count < lines.size())
            lines[count] = line;
        else
            lines.append(line);
        ++count;
    }
    return true;
}

// The low byte is red and the third is blue. For 0xFF8000 red is 00, green 80 and blue FF, so with
// the prefix "#" VBHex is "#FF8000" and HTMLHex is "#0080FF".
ColorHexRecord CXMLReport::ColorToHex(qint32 colour, const QString &prefix) const
{
    // Only the low three bytes are a colour; anything above them is dropped.
    const quint32 c = quint32(colour) & 0xFFFFFFu;
    ColorHexRecord r;
    r.Red = quint8(c & 0xFF);
    r.Green = quint8((c >> 8) & 0xFF);
    r.Blue = quint8((c >> 16) & 0xFF);
    auto hex = [](quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); };
    r.VBHex = prefix + hex(r.Blue) + hex(r.Green) + hex(r.Red);
    r.HTMLHex = prefix + hex(r.Red) + hex(r.Green) + hex(r.Blue);
    return r;
}

void CXMLReport::ReplaceColorTags(QString &line) const
{
    const QString hash = QStringLiteral("#");
    line.replace(QLatin1String("%BODYBACKCOLOR%"), ColorToHex(m_BodyBackColor, hash).HTMLHex);
    line.replace(QLatin1String("%CATEGORYBACKCOLOR%"), ColorToHex(m_CategoryBackColor, hash).HTMLHex);
    line.replace(QLatin1String("%SUBITEMFORECOLOR%"), ColorToHex(m_SubItemForeColor, hash).HTMLHex);
    line.replace(QLatin1String("%SUBITEMBACKCOLOR%"), ColorToHex(m_SubItemBackColor, hash).HTMLHex);
    line.replace(QLatin1String("%CATEGORYFORECOLOR%"), ColorToHex(m_CategoryForeColor, hash).HTMLHex);
}

// Expands one template into a sheet: ParseFile gives the lines, loops are unrolled, colour tags
// replaced, and the text goes through a DocWriter that puts the new sheet in place at commit. Each
// refusal after the opening calls cancel first, so an existing sheet outlives a failed run.
bool CXMLReport::WriteXSL(const QString &theXSLInput, const QString &theXSLOutput)
{
    const QString proc = QStringLiteral("WriteXSL");
    try {
        // One empty line to start with: if the template is missing and there is no sheet yet, this
        // is what gets written.
        QStringList lines(1);
        QString input = theXSLInput;
        if (!input.endsWith(QLatin1String(".h")))
            input += QStringLiteral(".h");

        QString output;
        // The last two characters of input are the ".h" ensured above. An output that starts with
        // "\Reports\" is taken from the application folder, with its leading backslash dropped and
        // the others turned into slashes; other names go into the reports folder.
        if (theXSLOutput.isEmpty())
            output = reportsFolder() + QLatin1Char('/') + input.left(input.size() - 2) + QStringLiteral(".xsl");
        else if (theXSLOutput.startsWith(QLatin1String("\\Reports\\")))
            output = m_appFolder + QLatin1Char('/') + QString(theXSLOutput.mid(1)).replace(QLatin1Char('\\'), QLatin1Char('/'));
        else
            output = reportsFolder() + QLatin1Char('/') + theXSLOutput;

        const QString templatePath = platform::deliveredPath(QStringLiteral("templates/") + input);
        // Without its template a sheet that exists is kept; a missing one is made empty.
        if (!ParseFile(templatePath, lines) && QFileInfo::exists(output))
            return false;

        DocWriter out(output);
        if (!out.open()) {
            RecordLog(QStringLiteral("CXMLReport"), proc, QStringLiteral("Unable to write ") + out.errorText(), LogLevel::Error);
            return false;
        }
        qint64 written = 0;
        // Counts the characters of each line plus two for its line end. On refusal it has already
        // cancelled the writer and logged, so the caller just returns.
        const auto tooLarge = [&](qint64 more) {
            if (written + more <= kLargestStyleSheet)
                return false;
            out.cancel();
            RecordLog(QStringLiteral("CXMLReport"), proc,
                      QStringLiteral("The style sheet %1 made from %2 would be larger than %3 bytes; the sheet there is kept.")
                          .arg(output, templatePath, QString::number(kLargestStyleSheet)),
                      LogLevel::Error);
            return true;
        };
        const qsizetype last = lines.size();
        for (qsizetype i = 0; i < last; ++i) {
            QString line = lines.at(i);
            // Done before the loop test, so tags in a loop head are expanded too; body lines are
            // taken raw from the list and get theirs after unrolling.
            ReplaceColorTags(line);
            if (!isLoopHead(line)) {
                if (tooLarge(line.size() + 2))
                    return false;
                written += line.size() + 2;
                out.line(line);
                continue;
            }
            qint16 first = 0, lastValue = 0;
            if (!readLoopHead(line, first, lastValue)) {
                out.cancel();
                RecordLog(QStringLiteral("CXMLReport"), proc,
                          QStringLiteral("Bad loop head in %1: %2").arg(templatePath, trimBlanks(line)), LogLevel::Error);
                return false;
            }
            QStringList body;
            qsizetype j = i + 1;
            // Loops do not nest: the first "next" closes the body, and a "for i =" inside it is
            // copied as text. Without a "next" the body runs to the end of the template.
            for (; j < last && !isLoopEnd(lines.at(j)); ++j)
                body << lines.at(j);
            i = j;  // the "next" line (or the end) is not written
            // Judged before the work: the body's size times the number of rounds.
            qint64 bodySize = 0;
            for (const QString &b : std::as_const(body))
                bodySize += b.size() + 2;
            // A body of 100 characters from 1 to 30000 makes 3,000,000, above the limit of
            // 2,097,152, and is refused before the first round. A loop whose end lies below its
            // start writes nothing.
            if (lastValue >= first && tooLarge(bodySize * (qint64(lastValue) - first + 1)))
                return false;
            // n is an int because a qint16 could not pass an end value of 32767 and the loop would
            // not finish.
            for (int n = first; n <= lastValue; ++n) {
                for (const QString &b : std::as_const(body)) {
                    QString copy = unrolled(b, n);
                    ReplaceColorTags(copy);
                    // Checked again for the real text, which can outgrow the estimate: "i  " is
                    // three characters, "10000" is five.
                    if (tooLarge(copy.size() + 2))
                        return false;
                    written += copy.size() + 2;
                    out.line(copy);
                }
            }
        }
        if (!out.commit()) {
            RecordLog(QStringLiteral("CXMLReport"), proc, QStringLiteral("Unable to write ") + out.errorText(), LogLevel::Error);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        RecordLog(QStringLiteral("CXMLReport"), proc, QString::fromLocal8Bit(e.what()), LogLevel::Error);
        return false;
    }
}

// templateName must end in a two-character suffix such as ".h", which is cut off as in WriteXSL. A
// sheet whose template is missing counts as current, since it could not be made anew.
bool CXMLReport::StyleSheetIsCurrent(const QString &templateName) const
{
    const QString sheet = reportsFolder() + QLatin1Char('/') + templateName.left(templateName.size() - 2) + QStringLiteral(".xsl");
    const QFileInfo made(sheet);
    if (!made.isFile())
        return false;
    // A template newer than its sheet (a new version of the program, or the user's own copy
    // edited) makes the sheet stale.
    const QFileInfo from(platform::deliveredPath(QStringLiteral("templates/") + templateName));
    return !from.isFile() || from.lastModified() <= made.lastModified();
}

void CXMLReport::RebuildXSL(bool OnlyIfNotExist)
{
    Working(true);
    try {
        // The status is looked at before each template, so closing stops the work between two
        // sheets. The result of WriteXSL is not used: one sheet that fails does not keep the rest
        // from being made.
        for (const QString &name : TemplateNames()) {
            if (m_status >= peClosing)
                break;
            if (OnlyIfNotExist && StyleSheetIsCurrent(name))
                continue;
            WriteXSL(name);
        }
    } catch (const std::exception &e) {
        RecordLog(QStringLiteral("CXMLReport"), QStringLiteral("RebuildXSL"), QString::fromLocal8Bit(e.what()), LogLevel::Error);
    }
    // Reached after a caught exception as well, so that Working(true) above gets its counterpart.
    Working(false);
}
