/*
 * Builds the controls of the record editor's movie page, its purchase page and the row of buttons
 * under them. Each page builder makes the controls, places them in a grid, ties the labels to
 * their boxes and returns a struct of pointers; the widgets belong to their Qt parents, not to the
 * struct. Most captions are still empty then: loadCaptions fills them from numbered caption
 * entries and can be run again. The keyboard order and the list of captioned widgets are written
 * out by hand, apart from the grid, so a new control has to be entered in each of them.
 */
#include "movie_editor/EditorPages.h"

#include "core/Globals.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

namespace editor {

namespace {

// Makes a control of any widget class that can be built from a parent alone. The parent owns it,
// so callers keep the pointer but do not delete it.
template <typename W>
W *named(QWidget *parent, const char *name)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// Made without text: a check box carries its own caption, which MoviePage::loadCaptions sets, and
// so it has no label beside it.
QCheckBox *makeCheck(QWidget *parent, const char *name)
{
    return named<QCheckBox>(parent, name);
}

// QPlainTextEdit has no length limit of its own, so the box keeps one in a dynamic property and
// cuts its text after each change. The limit is read anew each time, so LimitPlainText may set it
// long after the box was made.
QPlainTextEdit *makePlain(QWidget *parent, const char *name)
{
    auto *box = named<QPlainTextEdit>(parent, name);
    // Tab moves on to the next control instead of typing a tab character, which would trap the
    // keyboard user in the box.
    box->setTabChangesFocus(true);
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box] {
        // A property that was never set reads as 0, which means no limit.
        const int max = box->property("vnMaxLength").toInt();
        if (max <= 0)
            return;
        const QString t = box->toPlainText();
        if (t.size() > max) {
            // setPlainText would emit textChanged again and run this handler inside itself;
            // blocking the signals prevents that.
            QSignalBlocker b(box);
            // The cut is made at the end of the text, not where the typing was: with a limit of 5,
            // an X typed before "abcde" leaves "Xabcd". Replacing the text also empties the undo
            // history.
            box->setPlainText(t.left(max));
            // setPlainText leaves the cursor at the start, so without this the next character
            // would go in front of the text.
            box->moveCursor(QTextCursor::End);
        }
    });
    return box;
}

// Its size hint is the page's whole size, so the window opens showing all of it where it can.
class PageScroll : public QScrollArea {
public:
    // The page needs its object name beforehand, because the scroll area's name is derived from
    // it. setWidget hands the page over to the scroll area, and the resizable setting lets it grow
    // with the window instead of keeping its own size.
    explicit PageScroll(QWidget *page)
    {
        setObjectName(page->objectName() + QStringLiteral("_scroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setWidget(page);
    }
    // QScrollArea would cap its own hint at a modest size. The width of a scroll bar is added so
    // that a vertical bar does not cover part of the page's width: a page of 600 x 500 with a bar
    // of 17 asks for 617 x 500.
    QSize sizeHint() const override
    {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        return widget()->sizeHint() + QSize(bar, 0);
    }
};

// Takes labels and check boxes in one list and finds out which each is. A widget of another class
// is passed over silently, so push buttons get their text directly in loadCaptions.
void setCaptions(std::initializer_list<std::pair<QWidget *, int>> captions)
{
    for (const auto &[w, entry] : captions) {
        if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(FormCaption(entry));
        else if (auto *c = qobject_cast<QCheckBox *>(w))
            c->setText(FormCaption(entry));
    }
}

} // namespace

QLabel *MakeLabel(QWidget *parent, const char *name)
{
    return named<QLabel>(parent, name);
}

QLineEdit *MakeLine(QWidget *parent, const char *name)
{
    return named<QLineEdit>(parent, name);
}

QComboBox *MakeCombo(QWidget *parent, const char *name)
{
    auto *c = named<QComboBox>(parent, name);
    // The user can only choose, not type, so a value missing from the list has to be added as an
    // entry before the box can show it.
    c->setEditable(false);
    // The box asks for the width of about ten characters and an icon, whatever its entries are, so
    // one long entry cannot push the page wider. The popup is widened separately when the list is
    // filled.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(10);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return c;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // In a QDialog push buttons are auto-default unless told otherwise, and Enter in a text box
    // could then press one of them.
    b->setAutoDefault(false);
    return b;
}

// Compares the whole text without regard to case and returns the first match, or -1: "pg" finds
// "PG" but not "PG-13".
int ExactIndex(const QComboBox *combo, const QString &text)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Returns an empty string when the proposal fits or maxLength is 0 or less, else the message to
// show. A proposal of exactly the maximum fits: with a limit of 50, 50 characters pass and 51 do
// not.
QString ProposalTooLong(const QString &proposal, int maxLength)
{
    if (maxLength <= 0 || proposal.size() <= maxLength)
        return QString();
    // The three values go into one arg call, which replaces the markers in a single pass. With
    // chained calls, a title that contains "%2" would have that part replaced too.
    return QStringLiteral("The title could be written as\r\n\r\n%1\r\n\r\nbut that is %2 characters long and a title "
                          "may hold only %3, so it is not offered. The title stays as you typed it.")
        .arg(proposal, QString::number(proposal.size()), QString::number(maxLength));
}

// The text is joined rather than filled into markers, so percent signs in the proposal stay as
// they are. The word passed in ends the sentence: "title" gives "ok for the title?".
QString NameQuestion(const QString &proposal, const char *what)
{
    return QStringLiteral("Is\r\n\r\n") + proposal + QStringLiteral("\r\n\r\nok for the ") + QLatin1String(what) +
           QStringLiteral("?");
}

// Works only on boxes from makePlain, whose handler reads this property. Text already in the box
// is not cut now but at its next change; 0 lifts the limit.
void LimitPlainText(QPlainTextEdit *box, int maxLength)
{
    box->setProperty("vnMaxLength", maxLength);
}

// The scroll area has no parent yet, so the caller must place it in a window or layout, which then
// owns it and the page inside it.
QWidget *ScrollingPage(QWidget *page)
{
    return new PageScroll(page);
}

// --- the movie -------------------------------------------------------------------------------

MoviePage BuildMoviePage(QWidget *p)
{
    MoviePage m;
    m.lblTitle = MakeLabel(p, "lblTitle");
    m.txtTitle = MakeLine(p, "txtTitle");
    m.lblUPC = MakeLabel(p, "lblUPC");
    m.txtUPC = MakeLine(p, "txtUPC");
    m.lblYearReleased = MakeLabel(p, "lblYearReleased");
    m.txtYearReleased = MakeLine(p, "txtYearReleased");
    m.txtYearReleased->setMaxLength(4);
    // The running time has a widget and a row layout of its own, so its three small boxes stand
    // side by side without following the columns of the grid.
    auto *fraRunningTime = new QWidget(p);
    fraRunningTime->setObjectName(QStringLiteral("fraRunningTime"));
    m.lblHours = MakeLabel(fraRunningTime, "lblHours");
    m.txtHours = MakeLine(fraRunningTime, "txtHours");
    m.txtHours->setMaxLength(2);
    m.lblMinutes = MakeLabel(fraRunningTime, "lblMinutes");
    m.txtMinutes = MakeLine(fraRunningTime, "txtMinutes");
    m.txtMinutes->setMaxLength(3);
    m.lblRunningTime = MakeLabel(fraRunningTime, "lblRunningTime");
    m.txtRunningTime = MakeLine(fraRunningTime, "txtRunningTime");
    // The total is shown, not typed: it is composed from the hours and minutes. Being disabled, it
    // cannot take the focus and is left out of keyboardOrder.
    m.txtRunningTime->setEnabled(false);
    // Four digits and 16 pixels of room: with digits 8 pixels wide this is 32 + 16 = 48 for hours
    // and minutes, 64 for the year and 72 for the total.
    const int digitWidth = QFontMetrics(p->font()).horizontalAdvance(QStringLiteral("8888")) + 16;
    for (QLineEdit *e : {m.txtHours, m.txtMinutes})
        e->setMaximumWidth(digitWidth);
    m.txtYearReleased->setMaximumWidth(digitWidth + 16);
    m.txtRunningTime->setMaximumWidth(digitWidth + 24);
    auto *rt = new QHBoxLayout(fraRunningTime);
    rt->setContentsMargins(0, 0, 0, 0);
    rt->addWidget(m.lblHours);
    rt->addWidget(m.txtHours);
    rt->addSpacing(8);
    rt->addWidget(m.lblMinutes);
    rt->addWidget(m.txtMinutes);
    rt->addSpacing(8);
    rt->addWidget(m.lblRunningTime);
    rt->addWidget(m.txtRunningTime);
    rt->addStretch(1);

    // Each list with the button that edits it; the small ones show "...".
    const auto list = [p](QLabel *&l, const char *label, QComboBox *&c, const char *combo, QPushButton *&b,
                          const char *button, const QString &text = QString()) {
        // The pointers come in by reference, so each call fills three members of the page. A
        // button made without text stays blank until loadCaptions.
        l = MakeLabel(p, label);
        c = MakeCombo(p, combo);
        b = MakeButton(p, button, text);
    };
    // The four buttons that get this text here are left out of loadCaptions, which would otherwise
    // overwrite it.
    const QString dots = QStringLiteral("...");
    list(m.lblStudio, "lblStudio", m.cboStudio, "cboStudio", m.cmdEditStudio, "cmdEditStudio");
    list(m.lblGenre, "lblGenre", m.cboGenre, "cboGenre", m.cmdEditGenre, "cmdEditGenre");
    list(m.lblPresentation, "lblPresentation", m.cboPresentation, "cboPresentation", m.cmdEditPresentation,
         "cmdEditPresentation");
    list(m.lblMovieType, "lblMovieType", m.cboMovieType, "cboMovieType", m.cmdEditMovieType, "cmdEditMovieType");
    list(m.lblFormat, "lblFormat", m.cboFormat, "cboFormat", m.cmdEditFormat, "cmdEditFormat");
    list(m.lblOwner, "lblOwner", m.cboOwner, "cboOwner", m.cmdEditOwner, "cmdEditOwner");
    list(m.lblRating, "lblRating", m.cboRating, "cboRating", m.cmdEditRating, "cmdEditRating");
    list(m.lblLayers, "lblLayers", m.cboLayers, "cboLayers", m.cmdEditLayers, "cmdEditLayers", dots);
    list(m.lblSides, "lblSides", m.cboSides, "cboSides", m.cmdEditSides, "cmdEditSides", dots);
    list(m.lblEncoding, "lblEncoding", m.cboEncoding, "cboEncoding", m.cmdEditEncoding, "cmdEditEncoding", dots);
    list(m.lblSounds, "lblSounds", m.cboSounds, "cboSounds", m.cmdEditSounds, "cmdEditSounds", dots);
    list(m.lblLanguage, "lblLanguage", m.cboLanguage, "cboLanguage", m.cmdEditLanguage, "cmdEditLanguage");
    list(m.lblEdition, "lblEdition", m.cboEdition, "cboEdition", m.cmdEditEdition, "cmdEditEdition");
    m.chkColor = makeCheck(p, "chkColor");
    m.chkSubTitles = makeCheck(p, "chkSubTitles");
    m.chkCloseCaptioning = makeCheck(p, "chkCloseCaptioning");
    m.lblStatus = MakeLabel(p, "lblStatus");
    m.cboStatus = MakeCombo(p, "cboStatus");
    m.lblPlot = MakeLabel(p, "lblPlot");
    m.txtPlot = makePlain(p, "txtPlot");

    // Seven columns: label, box and button on the left (0 to 2), a gap (3), and the same again on
    // the right (4 to 6). Only the box columns 1 and 5 stretch, so both halves share the extra
    // width.
    auto *g = new QGridLayout(p);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(5, 1);
    g->setColumnMinimumWidth(3, 12);
    int row = 0;
    g->addWidget(m.lblTitle, row, 0);
    g->addWidget(m.txtTitle, row, 1, 1, 6);
    ++row;
    g->addWidget(m.lblYearReleased, row, 0);
    // The box has a maximum width, and without the alignment it would float in the middle of its
    // two columns.
    g->addWidget(m.txtYearReleased, row, 1, 1, 2, Qt::AlignLeft);
    g->addWidget(m.lblUPC, row, 4);
    g->addWidget(m.txtUPC, row, 5, 1, 2);
    ++row;
    g->addWidget(fraRunningTime, row, 0, 1, 7);
    // A list without a button spans the button's column as well, so its right edge lines up with
    // the others: the status box covers columns 5 and 6.
    const auto pair = [&](int r, int col, QLabel *l, QComboBox *c, QPushButton *b) {
        g->addWidget(l, r, col);
        g->addWidget(c, r, col + 1, 1, b ? 1 : 2);
        if (b)
            g->addWidget(b, r, col + 2);
    };
    const std::tuple<QLabel *, QComboBox *, QPushButton *> pairs[][2] = {
        {{m.lblStudio, m.cboStudio, m.cmdEditStudio}, {m.lblGenre, m.cboGenre, m.cmdEditGenre}},
        {{m.lblPresentation, m.cboPresentation, m.cmdEditPresentation},
         {m.lblMovieType, m.cboMovieType, m.cmdEditMovieType}},
        {{m.lblFormat, m.cboFormat, m.cmdEditFormat}, {m.lblOwner, m.cboOwner, m.cmdEditOwner}},
        {{m.lblRating, m.cboRating, m.cmdEditRating}, {m.lblLayers, m.cboLayers, m.cmdEditLayers}},
        {{m.lblSides, m.cboSides, m.cmdEditSides}, {m.lblEncoding, m.cboEncoding, m.cmdEditEncoding}},
        {{m.lblSounds, m.cboSounds, m.cmdEditSounds}, {m.lblLanguage, m.cboLanguage, m.cmdEditLanguage}},
        {{m.lblEdition, m.cboEdition, m.cmdEditEdition}, {m.lblStatus, m.cboStatus, nullptr}},
    };
    // The row counter goes up before each pair. It stands at 2 after the running time, so the
    // seven pairs take rows 3 to 9, the check boxes row 10 and the plot row 11.
    for (const auto &[left, right] : pairs) {
        ++row;
        pair(row, 0, std::get<0>(left), std::get<1>(left), std::get<2>(left));
        pair(row, 4, std::get<0>(right), std::get<1>(right), std::get<2>(right));
    }
    ++row;
    auto *checks = new QHBoxLayout;
    checks->addWidget(m.chkColor);
    checks->addSpacing(12);
    checks->addWidget(m.chkSubTitles);
    checks->addSpacing(12);
    checks->addWidget(m.chkCloseCaptioning);
    checks->addStretch(1);
    // Starting in column 1 puts the check boxes under the boxes, not under the labels. The grid
    // takes over the row layout, which was made without a parent.
    g->addLayout(checks, row, 1, 1, 6);
    ++row;
    g->addWidget(m.lblPlot, row, 0, Qt::AlignTop);
    g->addWidget(m.txtPlot, row, 1, 1, 6);
    // The plot's row alone stretches, so extra height goes to the text and the rows above stay
    // together.
    g->setRowStretch(row, 1);
    // Room for two lines: with a line spacing of 16 pixels this is 32 + 12 = 44.
    m.txtPlot->setMinimumHeight(QFontMetrics(p->font()).lineSpacing() * 2 + 12);

    // Labels name their boxes for the keyboard and for screen readers.
    const std::pair<QLabel *, QWidget *> buddies[] = {
        {m.lblTitle, m.txtTitle},
        {m.lblYearReleased, m.txtYearReleased},
        {m.lblStudio, m.cboStudio},
        {m.lblGenre, m.cboGenre},
        {m.lblPresentation, m.cboPresentation},
        {m.lblMovieType, m.cboMovieType},
        {m.lblFormat, m.cboFormat},
        {m.lblOwner, m.cboOwner},
        {m.lblRating, m.cboRating},
        {m.lblLayers, m.cboLayers},
        {m.lblSides, m.cboSides},
        {m.lblEncoding, m.cboEncoding},
        {m.lblSounds, m.cboSounds},
        {m.lblHours, m.txtHours},
        {m.lblMinutes, m.txtMinutes},
        {m.lblRunningTime, m.txtHours},
        {m.lblLanguage, m.cboLanguage},
        {m.lblEdition, m.cboEdition},
        {m.lblStatus, m.cboStatus},
        {m.lblPlot, m.txtPlot},
        {m.lblUPC, m.txtUPC},
    };
    // A label's access key moves the focus to its buddy. The label of the running time therefore
    // points to the hours, since its own box is disabled.
    for (const auto &[l, box] : buddies)
        l->setBuddy(box);
    // No label has this box as its buddy, so a screen reader needs the name set here.
    m.txtRunningTime->setAccessibleName(QStringLiteral("Running Time"));
    return m;
}

void MoviePage::loadCaptions()
{
    // These nine buttons share one caption entry. The four small ones keep the "..." they were
    // made with.
    for (QPushButton *b : {cmdEditStudio, cmdEditGenre, cmdEditPresentation, cmdEditMovieType, cmdEditFormat,
                           cmdEditOwner, cmdEditRating, cmdEditLanguage, cmdEditEdition})
        b->setText(ButtonCaption(6));
    // The numbers are caption entries, and each must stay with its widget; the order of the lines
    // does not matter.
    setCaptions({
        {lblTitle, 22},        {lblYearReleased, 23}, {lblStudio, 24},     {lblGenre, 25},
        {lblPresentation, 26}, {lblMovieType, 27},    {lblFormat, 28},     {lblOwner, 29},
        {lblRating, 30},       {lblLayers, 31},       {lblSides, 32},      {lblEncoding, 33},
        {lblHours, 34},        {lblMinutes, 35},      {lblRunningTime, 36}, {lblLanguage, 37},
        {lblEdition, 38},      {chkColor, 39},        {chkSubTitles, 40},  {chkCloseCaptioning, 41},
        {lblStatus, 42},       {lblPlot, 43},         {lblSounds, 44},     {lblUPC, 45},
    });
}

// This order differs from the grid: UPC comes before the year, though it stands to its right, and
// the hours and minutes follow the sounds, though their row is higher up. It cannot be derived
// from the positions.
QList<QWidget *> MoviePage::keyboardOrder() const
{
    return {txtTitle,      txtUPC,          txtYearReleased,    cboStudio,     cmdEditStudio,    cboGenre,
            cmdEditGenre,  cboPresentation, cmdEditPresentation, cboMovieType, cmdEditMovieType, cboFormat,
            cmdEditFormat, cboOwner,        cmdEditOwner,       cboRating,     cmdEditRating,    cboLayers,
            cmdEditLayers, cboSides,        cmdEditSides,       cboEncoding,   cmdEditEncoding,  cboSounds,
            cmdEditSounds, txtHours,        txtMinutes,         cboLanguage,   cmdEditLanguage,  cboEdition,
            cmdEditEdition, chkColor,       chkSubTitles,       chkCloseCaptioning, cboStatus,   txtPlot};
}

// Follows keyboardOrder, with the label in place of each box, while buttons and check boxes stand
// for themselves. The label of the running time is included although its box is not in the
// keyboard order, because its key leads to the hours.
QList<QWidget *> MoviePage::captioned() const
{
    return {lblTitle,       lblUPC,          lblYearReleased,     lblStudio,     cmdEditStudio,    lblGenre,
            cmdEditGenre,   lblPresentation, cmdEditPresentation, lblMovieType,  cmdEditMovieType, lblFormat,
            cmdEditFormat,  lblOwner,        cmdEditOwner,        lblRating,     cmdEditRating,    lblLayers,
            cmdEditLayers,  lblSides,        cmdEditSides,        lblEncoding,   cmdEditEncoding,  lblSounds,
            cmdEditSounds,  lblHours,        lblMinutes,          lblRunningTime, lblLanguage,     cmdEditLanguage,
            lblEdition,     cmdEditEdition,  chkColor,            chkSubTitles,  chkCloseCaptioning, lblStatus,
            lblPlot};
}

// --- purchase data, web site, covers, notes ----------------------------------------------------

PurchasePage BuildPurchasePage(QWidget *p)
{
    PurchasePage m;
    m.lblPurchaseDate = MakeLabel(p, "lblPurchaseDate");
    m.txtPurchaseDate = MakeLine(p, "txtPurchaseDate");
    m.lblPurchasePrice = MakeLabel(p, "lblPurchasePrice");
    m.txtPurchasePrice = MakeLine(p, "txtPurchasePrice");
    m.lblPurchaseCondition = MakeLabel(p, "lblPurchaseCondition");
    m.txtPurchaseCondition = MakeLine(p, "txtPurchaseCondition");
    m.lblReplacementCost = MakeLabel(p, "lblReplacementCost");
    m.txtReplacementCost = MakeLine(p, "txtReplacementCost");
    m.lblYourRating = MakeLabel(p, "lblYourRating");
    m.txtYourRating = MakeLine(p, "txtYourRating");
    m.lblWebsite = MakeLabel(p, "lblWebsite");
    m.txtWebsite = MakeLine(p, "txtWebsite");
    m.cmdGotoWebsite = MakeButton(p, "cmdGotoWebsite");
    m.cmdGotoWebsite->setProperty("tag", QStringLiteral("NoAutoSize"));
    m.lblFrontCover = MakeLabel(p, "lblFrontCover");
    m.txtFrontCover = MakeLine(p, "txtFrontCover");
    m.cmdBrowseFC = MakeButton(p, "cmdBrowseFC");
    m.lblBackCover = MakeLabel(p, "lblBackCover");
    m.txtBackCover = MakeLine(p, "txtBackCover");
    m.cmdBrowseBC = MakeButton(p, "cmdBrowseBC");
    m.lblAdditionalInfo = MakeLabel(p, "lblAdditionalInfo");
    m.txtAdditionalInfo = makePlain(p, "txtAdditionalInfo");
    // Six columns: label and box (0, 1), a gap (2), label and box (3, 4) and the buttons (5).
    // Boxes on the right without a button span 4 and 5; the web site and cover boxes run from 1 to
    // 4 and leave 5 to their button.
    auto *e = new QGridLayout(p);
    e->setColumnStretch(1, 1);
    e->setColumnStretch(4, 1);
    e->setColumnMinimumWidth(2, 12);
    e->addWidget(m.lblPurchaseDate, 0, 0);
    e->addWidget(m.txtPurchaseDate, 0, 1);
    e->addWidget(m.lblPurchasePrice, 0, 3);
    e->addWidget(m.txtPurchasePrice, 0, 4, 1, 2);
    e->addWidget(m.lblPurchaseCondition, 1, 0);
    e->addWidget(m.txtPurchaseCondition, 1, 1);
    e->addWidget(m.lblReplacementCost, 1, 3);
    e->addWidget(m.txtReplacementCost, 1, 4, 1, 2);
    e->addWidget(m.lblYourRating, 2, 0);
    e->addWidget(m.txtYourRating, 2, 1);
    e->addWidget(m.lblWebsite, 3, 0);
    e->addWidget(m.txtWebsite, 3, 1, 1, 4);
    e->addWidget(m.cmdGotoWebsite, 3, 5);
    e->addWidget(m.lblFrontCover, 4, 0);
    e->addWidget(m.txtFrontCover, 4, 1, 1, 4);
    // Column 5 is at least as wide as the web site button; the alignment keeps the small cover
    // buttons at their own width instead of stretching them.
    e->addWidget(m.cmdBrowseFC, 4, 5, Qt::AlignLeft);
    e->addWidget(m.lblBackCover, 5, 0);
    e->addWidget(m.txtBackCover, 5, 1, 1, 4);
    e->addWidget(m.cmdBrowseBC, 5, 5, Qt::AlignLeft);
    e->addWidget(m.lblAdditionalInfo, 6, 0, Qt::AlignTop);
    e->addWidget(m.txtAdditionalInfo, 6, 1, 1, 5);
    // Extra height goes to the notes, the last row.
    e->setRowStretch(6, 1);
    // 1665 twips are about 111 pixels at 96 dpi. The 0 sets no minimum height, which is left to
    // the button itself.
    m.cmdGotoWebsite->setMinimumSize(platform::twipsToPixels(1665, m.cmdGotoWebsite), 0);

    const std::pair<QLabel *, QWidget *> buddies[] = {
        {m.lblPurchaseDate, m.txtPurchaseDate},
        {m.lblPurchasePrice, m.txtPurchasePrice},
        {m.lblPurchaseCondition, m.txtPurchaseCondition},
        {m.lblReplacementCost, m.txtReplacementCost},
        {m.lblYourRating, m.txtYourRating},
        {m.lblWebsite, m.txtWebsite},
        {m.lblFrontCover, m.txtFrontCover},
        {m.lblBackCover, m.txtBackCover},
        {m.lblAdditionalInfo, m.txtAdditionalInfo},
    };
    for (const auto &[l, box] : buddies)
        l->setBuddy(box);
    // Both cover buttons get the same caption, so only these names tell a screen reader which
    // picture each one chooses.
    m.cmdBrowseFC->setAccessibleName(QStringLiteral("Choose the front cover picture"));
    m.cmdBrowseBC->setAccessibleName(QStringLiteral("Choose the back cover picture"));
    return m;
}

void PurchasePage::loadCaptions()
{
    // The same caption entry as the edit buttons of the movie page.
    for (QPushButton *b : {cmdBrowseFC, cmdBrowseBC})
        b->setText(ButtonCaption(6));
    cmdGotoWebsite->setText(ButtonCaption(11));
    setCaptions({
        {lblPurchaseDate, 50},    {lblPurchasePrice, 51}, {lblPurchaseCondition, 52},
        {lblReplacementCost, 53}, {lblYourRating, 54},    {lblWebsite, 55},
        {lblFrontCover, 56},      {lblBackCover, 57},     {lblAdditionalInfo, 58},
    });
}

// Goes through the grid row by row, each button directly after the box it serves.
QList<QWidget *> PurchasePage::keyboardOrder() const
{
    return {txtPurchaseDate, txtPurchasePrice, txtPurchaseCondition, txtReplacementCost,
            txtYourRating,   txtWebsite,       cmdGotoWebsite,       txtFrontCover,
            cmdBrowseFC,     txtBackCover,     cmdBrowseBC,          txtAdditionalInfo};
}

// Has the same twelve places as keyboardOrder, with labels instead of boxes; a change to one list
// needs the same change in the other.
QList<QWidget *> PurchasePage::captioned() const
{
    return {lblPurchaseDate, lblPurchasePrice, lblPurchaseCondition, lblReplacementCost,
            lblYourRating,   lblWebsite,       cmdGotoWebsite,       lblFrontCover,
            cmdBrowseFC,     lblBackCover,     cmdBrowseBC,          lblAdditionalInfo};
}

// --- the buttons under the pages ---------------------------------------------------------------

CommandRow BuildCommandRow(QWidget *window, QBoxLayout *into)
{
    CommandRow c;
    // The one button that gets its text here, a proper name; the others stay blank until their
    // captions are set.
    c.cmdIMDb = MakeButton(window, "cmdIMDb", QStringLiteral("IMDb"));
    c.cmdSearchOnline = MakeButton(window, "cmdSearchOnline");
    c.cmdSearchOnline->setProperty("tag", QStringLiteral("noautosize"));
    c.cmdSearchLocal = MakeButton(window, "cmdSearchLocal");
    c.cmdSearchLocal->setProperty("tag", QStringLiteral("noautosize"));
    c.cmdBorrowed = MakeButton(window, "cmdBorrowed");
    // Hidden explicitly, so showing the window does not bring it up, and the layout gives it no
    // room until it is shown by a call of its own.
    c.cmdBorrowed->hide();
    c.cmdStore = MakeButton(window, "cmdStore");
    c.cmdCancel = MakeButton(window, "cmdCancel");
    // At least 1440 x 375 twips, which is 96 x 25 pixels at 96 dpi.
    for (QPushButton *b : {c.cmdSearchOnline, c.cmdSearchLocal})
        b->setMinimumSize(platform::twipsToPixels(1440, b), platform::twipsToPixels(375, b));
    into->addWidget(c.cmdIMDb);
    into->addWidget(c.cmdSearchOnline);
    into->addWidget(c.cmdSearchLocal);
    // The stretch keeps the search buttons on the left and pushes the others to the right edge.
    into->addStretch(1);
    into->addWidget(c.cmdBorrowed);
    into->addWidget(c.cmdStore);
    into->addWidget(c.cmdCancel);
    return c;
}

} // namespace editor
