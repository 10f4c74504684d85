#pragma once
// Text of a report read as XML reads it and written as the web page's HTML writes it, for the
// pages made in one pass instead of through the style sheet.
#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <string>
#include <string_view>

namespace vnpages {

// As the page's HTML writes text (UTF-8): the three markup characters escaped.
void appendText(std::string &out, std::string_view text);
// One character as UTF-8.
void appendCodePointAsUtf8(std::string &out, char32_t c);
// Text or an attribute's value of a report (ISO-8859-1 with entities and character
// references) as XML reads it, in UTF-8; false when it is not well-formed.
bool decode(std::string_view t, bool attribute, std::string &out);

// The head of the report at that path, up to and with the root's start tag and its line end;
// empty when it cannot be read or holds no root.
QByteArray ReportHead(const QString &xmlPath);

// The report read and the web page written from it, replaced whole or not at all: the page's
// text collects in `page` and goes to the file a megabyte at a time.
struct PageFiles {
    QFile in;
    QSaveFile out;
    std::string page;
    // Opens both and starts the page with `head`; false with *error when either cannot be opened.
    bool open(const QString &xmlPath, const QString &htmlPath, const QByteArray &head, QString *error);
    // Writes the page's text once it holds a megabyte, or whatever it holds when `always`.
    bool flush(bool always);
};

}  // namespace vnpages
