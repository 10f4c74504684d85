/*
 * Builds the record editor's lists, buttons, multi-line boxes, scrolling pages and bottom button
 * row, and words its questions about names and titles. The makers start from a plain named control
 * and change how it sizes itself or reacts to keys. The length limit of a multi-line box lives in
 * a dynamic property on the box itself: MakePlain installs the handler that reads it at each
 * change, and LimitPlainText writes it, at any time after the box is made.
 */
#include "movie_editor/EditorControls.h"

#include "platform/Twips.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

namespace editor {

namespace {

template <typename W>
W *named(QWidget *parent, const char *name)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// Its size hint is the page's whole size, so the window opens showing all of it where it can.
class PageScroll : public QScrollArea {
public:
    explicit PageScroll(QWidget *page)
    {
        setObjectName(page->objectName() + QStringLiteral("_scroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setWidget(page);
        // The page's controls take the focus, not the area around them, which has no name.
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override
    {
        // The bar's width is added so that a vertical bar takes nothing from the page: a page 600
        // wide with a bar of 14 asks for 614.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        return widget()->sizeHint() + QSize(bar, 0);
    }
};

}  // namespace

QComboBox *MakeEditorCombo(QWidget *parent, const char *name)
{
    auto *c = MakeCombo(parent, name);
    c->setEditable(false);
    // The width hint comes from ten characters, not from the longest entry, so one long name in a
    // list cannot widen the whole column.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(10);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return c;
}

QPushButton *MakeEditorButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = MakeButton(parent, name, text);
    // In a dialog a push button is an auto-default button unless told otherwise, and Enter in a
    // field would then press it.
    b->setAutoDefault(false);
    return b;
}

QPlainTextEdit *MakePlain(QWidget *parent, const char *name)
{
    auto *box = named<QPlainTextEdit>(parent, name);
    box->setTabChangesFocus(true);
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box] {
        // A box that never got a limit has no such property; toInt then gives 0, which means
        // unlimited.
        const int max = box->property("vnMaxLength").toInt();
        if (max <= 0)
            return;
        const QString t = box->toPlainText();
        if (t.size() > max) {
            // setPlainText would emit textChanged again from inside this handler. It also puts the
            // cursor at the start, hence the move to the end.
            QSignalBlocker b(box);
            box->setPlainText(t.left(max));
            box->moveCursor(QTextCursor::End);
        }
    });
    return box;
}

int ExactIndex(const QComboBox *combo, const QString &text)
{
    // Where entries differ only in case, the first one wins.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ProposalTooLong(const QString &proposal, int maxLength)
{
    if (maxLength <= 0 || proposal.size() <= maxLength)
        return QString();
    // The three texts go in with one arg call, so a title that itself contains "%2" is not taken
    // for a place to fill.
    return QStringLiteral("The title could be written as\r\n\r\n%1\r\n\r\nbut that is %2 characters long and a title "
                          "may hold only %3, so it is not offered. The title stays as you typed it.")
        .arg(proposal, QString::number(proposal.size()), QString::number(maxLength));
}

QString NameQuestion(const QString &proposal, const char *what)
{
    return QStringLiteral("Is\r\n\r\n") + proposal + QStringLiteral("\r\n\r\nok for the ") + QLatin1String(what) +
           QStringLiteral("?");
}

void LimitPlainText(QPlainTextEdit *box, int maxLength)
{
    // Text already in the box is not cut here; the limit first acts at the next change.
    box->setProperty("vnMaxLength", maxLength);
}

QWidget *ScrollingPage(QWidget *page)
{
    return new PageScroll(page);
}

// --- the buttons under the pages ---------------------------------------------------------------

CommandRow BuildCommandRow(QWidget *window, QBoxLayout *into)
{
    CommandRow c;
    c.cmdIMDb = MakeEditorButton(window, "cmdIMDb", QStringLiteral("IMDb"));
    c.cmdSearchOnline = MakeEditorButton(window, "cmdSearchOnline");
    c.cmdSearchOnline->setProperty("tag", QStringLiteral("noautosize"));
    c.cmdSearchLocal = MakeEditorButton(window, "cmdSearchLocal");
    c.cmdSearchLocal->setProperty("tag", QStringLiteral("noautosize"));
    c.cmdBorrowed = MakeEditorButton(window, "cmdBorrowed");
    // Hidden explicitly, so showing the window does not bring it up; it needs a show of its own.
    c.cmdBorrowed->hide();
    c.cmdStore = MakeEditorButton(window, "cmdStore");
    c.cmdCancel = MakeEditorButton(window, "cmdCancel");
    for (QPushButton *b : {c.cmdSearchOnline, c.cmdSearchLocal})
        b->setMinimumSize(platform::twipsToPixels(1440, b), platform::twipsToPixels(375, b));
    into->addWidget(c.cmdIMDb);
    into->addWidget(c.cmdSearchOnline);
    into->addWidget(c.cmdSearchLocal);
    into->addStretch(1);
    into->addWidget(c.cmdBorrowed);
    into->addWidget(c.cmdStore);
    into->addWidget(c.cmdCancel);
    return c;
}

}  // namespace editor
