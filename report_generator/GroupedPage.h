#pragma once
// The other ten reports as one web page, made in one pass as the report of all movies is: the
// pieces the program's own style sheet makes around each value are learnt from what the sheet
// makes of an example, checked on a second one, and put around the report's values.
#include "report_generator/AllMoviesPage.h"
#include "report_generator/Export.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>

namespace vnpages {

// What the style sheet makes around the values of a report (UTF-8).
struct GroupedPageParts {
    std::string loose;                                 // before the movies of no group
    std::string itemBefore, itemAfter;                 // around a title
    std::string groupBefore, groupMiddle, groupAfter;  // around a group's key, then its count
    bool flat = false;                                 // the titles report: titles only
    std::string group, key;                            // the group's element and its key's
};

// What the sheet makes of a document, between its body tags; false when it could not.
using SheetBody = std::function<bool(const QByteArray &doc, std::string *body)>;

// The parts for the report at xmlPath (one of the ten, by its file name) as `render` makes
// them through its sheet. False when the report is none of them, or the sheet makes its
// examples otherwise than the one pass would (a sheet of the user's own: then the report goes
// through the sheet page by page).
VN_PAGES_EXPORT bool LearnGroupedPage(const QString &xmlPath, const SheetBody &render, GroupedPageParts *parts);

// Writes `head`, the report's entries as the parts make them, then `tail`, to htmlPath,
// replacing it whole or not at all. False with *error set when it could not (empty *error
// when it was cancelled, or when the report is not as the program writes it: then
// *unusual is set and nothing was written). Runs on any thread.
VN_PAGES_EXPORT bool WriteGroupedPage(const QString &xmlPath, const QString &htmlPath, const QByteArray &head,
                                      const QByteArray &tail, const GroupedPageParts &parts, PageWork &work,
                                      QString *error, bool *unusual);

}  // namespace vnpages
