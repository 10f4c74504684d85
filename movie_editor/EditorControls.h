#pragma once
// The record editor's own kinds of control, the page that scrolls and the row of buttons.
// The pages of fields are built from the field table (EditorFields), the cast and crew pages
// by PeopleList.
#include "widgets/Controls.h"

#include <QList>
#include <QString>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace editor {

// The editor's objectName, also the name its log entries carry.
inline const QString kEditorName = QStringLiteral("frmAddMovie");
// Positions in the status list (the status code + 2).
inline constexpr int kStatusBorrowed = 2;
inline constexpr int kStatusInLibrary = 3;

// The shared named controls (widgets/Controls), with what the editor adds: lists that share
// the row's width, and buttons that never take Enter from a field.
QComboBox *MakeEditorCombo(QWidget *parent, const char *name);
QPushButton *MakeEditorButton(QWidget *parent, const char *name, const QString &text = QString());
// A text box of many lines; Tab leaves it.
QPlainTextEdit *MakePlain(QWidget *parent, const char *name);

// The position of a text in a list, compared without regard to case; -1 when not listed.
int ExactIndex(const QComboBox *combo, const QString &text);
// The question that offers a better written name or title.
QString NameQuestion(const QString &proposal, const char *what);
// Why a proposed title is not offered: it is longer than the title may be (the box would cut
// it). Empty when it fits or nothing limits it.
QString ProposalTooLong(const QString &proposal, int maxLength);
// A text box of many lines keeps to the length set by LimitPlainText.
void LimitPlainText(QPlainTextEdit *box, int maxLength);

// A page that scrolls when the window is smaller than it wants; the page inside it.
QWidget *ScrollingPage(QWidget *page);

// The buttons under the pages, laid out in a row of their own.
struct CommandRow {
    QPushButton *cmdIMDb, *cmdSearchOnline, *cmdSearchLocal, *cmdBorrowed, *cmdStore, *cmdCancel;
};
CommandRow BuildCommandRow(QWidget *window, QBoxLayout *into);

}  // namespace editor
