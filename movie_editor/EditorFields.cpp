/*
 * Turns one constant table into the editor's two pages of fields. BuildFieldPages walks the table
 * once to create and lay out each row's controls, then again to tie labels to boxes. The object it
 * returns finds a control by its Field, while the typed accessors, the caption loader and the
 * keyboard order go back to the same table for a row's kind, texts and page. A Field doubles as
 * the index of its row, so the order of the rows is a rule, and static assertions stop the build
 * when that order or a column's type is off. loadCaptions has to run after BuildFieldPages, which
 * leaves check boxes and captioned buttons without text.
 */
#include "movie_editor/EditorFields.h"

#include "core/Globals.h"
#include "movie_editor/EditorControls.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace editor {

namespace {

using catalog::MovieRecord;
using namespace field;

// clang-format off
constexpr FieldRow kFields[] = {
    // --- the movie page: the title, year and UPC over the running time and the lists ---
    {.field = Field::Title, .kind = Kind::Line, .name = "txtTitle", .label = "lblTitle", .caption = 22,
     .area = Area::Movie, .row = 0, .column = 1, .span = 6, .value = Value::TrimmedShown,
     .member = &MovieRecord::Title, .columnName = "Title", .flags = Limited | ClickFocus | Checked},
    {.field = Field::UPC, .kind = Kind::Line, .name = "txtUPC", .label = "lblUPC", .caption = 45,
     .area = Area::Movie, .row = 1, .column = 5, .span = 2, .value = Value::TrimmedRead,
     .member = &MovieRecord::UPC, .columnName = "UPC", .flags = Limited | Number},
    {.field = Field::YearReleased, .kind = Kind::Line, .name = "txtYearReleased", .label = "lblYearReleased",
     .caption = 23, .area = Area::Movie, .row = 1, .column = 1, .span = 2, .align = Qt::AlignLeft,
     .value = Value::Year, .member = &MovieRecord::YearReleased, .columnName = "YearReleased",
     .flags = Number | ClickFocus | Checked, .maxLength = 4, .widthPlus = 16},
    {.field = Field::Studio, .kind = Kind::List, .name = "cboStudio", .label = "lblStudio", .caption = 24,
     .area = Area::Movie, .row = 3, .column = 1, .value = Value::Listed, .member = &MovieRecord::Studio,
     .columnName = "Studio", .flags = ClickFocus, .list = "StudioList", .category = "Studios",
     .found = &MovieData::theStudio, .button = "cmdEditStudio", .job = ButtonJob::EditList, .buttonCaption = 6},
    {.field = Field::Genre, .kind = Kind::List, .name = "cboGenre", .label = "lblGenre", .caption = 25,
     .area = Area::Movie, .row = 3, .column = 5, .value = Value::Listed, .member = &MovieRecord::Genre,
     .columnName = "Genre", .flags = ClickFocus, .list = "GenreList", .category = "Genres",
     .found = &MovieData::theGenre, .button = "cmdEditGenre", .job = ButtonJob::EditList, .buttonCaption = 6},
    {.field = Field::Presentation, .kind = Kind::List, .name = "cboPresentation", .label = "lblPresentation",
     .caption = 26, .area = Area::Movie, .row = 4, .column = 1, .value = Value::Listed,
     .member = &MovieRecord::Presentation, .columnName = "Presentation", .flags = ClickFocus,
     .list = "PresentationList", .category = "Presentations", .found = &MovieData::thePresentation,
     .button = "cmdEditPresentation", .job = ButtonJob::EditList, .buttonCaption = 6},
    {.field = Field::MovieType, .kind = Kind::List, .name = "cboMovieType", .label = "lblMovieType", .caption = 27,
     .area = Area::Movie, .row = 4, .column = 5, .value = Value::Listed, .member = &MovieRecord::MovieType,
     .columnName = "MovieType", .flags = ClickFocus, .list = "MovieTypeList", .category = "Movie Types",
     .button = "cmdEditMovieType", .job = ButtonJob::EditList, .buttonCaption = 6},
    {.field = Field::Format, .kind = Kind::List, .name = "cboFormat", .label = "lblFormat", .caption = 28,
     .area = Area::Movie, .row = 5, .column = 1, .value = Value::Listed, .member = &MovieRecord::Format,
     .columnName = "Format", .flags = ClickFocus, .list = "FormatList", .category = "Format",
     .found = &MovieData::theFormat, .button = "cmdEditFormat", .job = ButtonJob::EditList, .buttonCaption = 6},
    {.field = Field::Owner, .kind = Kind::List, .name = "cboOwner", .label = "lblOwner", .caption = 29,
     .area = Area::Movie, .row = 5, .column = 5, .value = Value::Listed, .member = &MovieRecord::Owner,
     .columnName = "Owner", .flags = ClickFocus, .list = "OwnerList", .category = "Owners",
     .button = "cmdEditOwner", .job = ButtonJob::EditList, .buttonCaption = 6},
    {.field = Field::Rating, .kind = Kind::List, .name = "cboRating", .label = "lblRating", .caption = 30,
     .area = Area::Movie, .row = 6, .column = 1, .value = Value::Listed, .member = &MovieRecord::Rating,
     .columnName = "Rating", .list = "RatingList", .category = "Ratings", .found = &MovieData::theRating,
     .button = "cmdEditRating", .job = ButtonJob::EditList, .buttonCaption = 6},
    {.field = Field::Layers, .kind = Kind::List, .name = "cboLayers", .label = "lblLayers", .caption = 31,
     .area = Area::Movie, .row = 6, .column = 5, .value = Value::Listed, .member = &MovieRecord::Layer,
     .columnName = "Layer", .list = "LayerList", .category = "Layers", .found = &MovieData::theLayers,
     .button = "cmdEditLayers", .job = ButtonJob::EditList},
    {.field = Field::Sides, .kind = Kind::List, .name = "cboSides", .label = "lblSides", .caption = 32,
     .area = Area::Movie, .row = 7, .column = 1, .value = Value::Listed, .member = &MovieRecord::Side,
     .columnName = "Side", .list = "SideList", .category = "Sides", .found = &MovieData::theSides,
     .button = "cmdEditSides", .job = ButtonJob::EditList},
    {.field = Field::Encoding, .kind = Kind::List, .name = "cboEncoding", .label = "lblEncoding", .caption = 33,
     .area = Area::Movie, .row = 7, .column = 5, .value = Value::Region, .member = &MovieRecord::Region,
     .columnName = "Region", .list = "EncodingCountryList", .category = "Encoding", .button = "cmdEditEncoding",
     .job = ButtonJob::EditList},
    {.field = Field::Sounds, .kind = Kind::List, .name = "cboSounds", .label = "lblSounds", .caption = 44,
     .area = Area::Movie, .row = 8, .column = 1, .value = Value::Listed, .member = &MovieRecord::SoundCert,
     .columnName = "SoundCert", .list = "SoundList", .category = "Sounds", .found = &MovieData::theSounds,
     .button = "cmdEditSounds", .job = ButtonJob::EditList},
    {.field = Field::Hours, .kind = Kind::Line, .name = "txtHours", .label = "lblHours", .caption = 34,
     .area = Area::RunningTime, .flags = Number | ClickFocus | Checked, .maxLength = 2, .widthPlus = 0},
    {.field = Field::Minutes, .kind = Kind::Line, .name = "txtMinutes", .label = "lblMinutes", .caption = 35,
     .area = Area::RunningTime, .flags = Number | ClickFocus | Checked, .maxLength = 3, .widthPlus = 0},
    {.field = Field::RunningTime, .kind = Kind::Line, .name = "txtRunningTime", .label = "lblRunningTime",
     .caption = 36, .area = Area::RunningTime, .value = Value::RunningTime, .member = &MovieRecord::RunningTime,
     .columnName = "RunningTime", .flags = ClickFocus | ShowOnly, .widthPlus = 24, .labelFor = Field::Hours,
     .accessibleName = "Running Time"},
    {.field = Field::Language, .kind = Kind::List, .name = "cboLanguage", .label = "lblLanguage", .caption = 37,
     .area = Area::Movie, .row = 8, .column = 5, .value = Value::ListedExact, .member = &MovieRecord::Language,
     .columnName = "Language", .list = "LanguageList", .category = "Languages", .found = &MovieData::theLanguage,
     .button = "cmdEditLanguage", .job = ButtonJob::EditList, .buttonCaption = 6},
    {.field = Field::Edition, .kind = Kind::List, .name = "cboEdition", .label = "lblEdition", .caption = 38,
     .area = Area::Movie, .row = 9, .column = 1, .value = Value::ListedExact, .member = &MovieRecord::Edition,
     .columnName = "Edition", .list = "EditionList", .category = "Editions", .button = "cmdEditEdition",
     .job = ButtonJob::EditList, .buttonCaption = 6},
    {.field = Field::Color, .kind = Kind::Check, .name = "chkColor", .label = nullptr, .caption = 39,
     .area = Area::Checks, .value = Value::Flag, .member = &MovieRecord::Color, .columnName = "Color"},
    {.field = Field::SubTitles, .kind = Kind::Check, .name = "chkSubTitles", .label = nullptr, .caption = 40,
     .area = Area::Checks, .value = Value::Flag, .member = &MovieRecord::SubTitles, .columnName = "SubTitles"},
    {.field = Field::CloseCaptioning, .kind = Kind::Check, .name = "chkCloseCaptioning", .label = nullptr,
     .caption = 41, .area = Area::Checks, .value = Value::Flag, .member = &MovieRecord::CloseCaptioning,
     .columnName = "CloseCaptioning"},
    {.field = Field::Status, .kind = Kind::List, .name = "cboStatus", .label = "lblStatus", .caption = 42,
     .area = Area::Movie, .row = 9, .column = 5, .span = 2, .value = Value::Status, .columnName = "Status"},
    {.field = Field::Plot, .kind = Kind::Plain, .name = "txtPlot", .label = "lblPlot", .caption = 43,
     .area = Area::Movie, .row = 11, .column = 1, .span = 6, .value = Value::TrimmedRead,
     .member = &MovieRecord::Plot, .columnName = "Plot", .flags = Limited, .minLines = 2},
    // --- the purchase page ---
    {.field = Field::PurchaseDate, .kind = Kind::Line, .name = "txtPurchaseDate", .label = "lblPurchaseDate",
     .caption = 50, .area = Area::Purchase, .row = 0, .column = 1, .value = Value::Date,
     .member = &MovieRecord::PurchaseDate, .columnName = "PurchaseDate"},
    {.field = Field::PurchasePrice, .kind = Kind::Line, .name = "txtPurchasePrice", .label = "lblPurchasePrice",
     .caption = 51, .area = Area::Purchase, .row = 0, .column = 4, .span = 2, .value = Value::Money,
     .member = &MovieRecord::PurchasePrice, .columnName = "PurchasePrice"},
    {.field = Field::PurchaseCondition, .kind = Kind::Line, .name = "txtPurchaseCondition",
     .label = "lblPurchaseCondition", .caption = 52, .area = Area::Purchase, .row = 1, .column = 1,
     .value = Value::Text, .member = &MovieRecord::PurchaseCondition, .columnName = "PurchaseCondition",
     .flags = Limited},
    {.field = Field::ReplacementCost, .kind = Kind::Line, .name = "txtReplacementCost", .label = "lblReplacementCost",
     .caption = 53, .area = Area::Purchase, .row = 1, .column = 4, .span = 2, .value = Value::Money,
     .member = &MovieRecord::ReplacementCost, .columnName = "ReplacementCost"},
    {.field = Field::YourRating, .kind = Kind::Line, .name = "txtYourRating", .label = "lblYourRating",
     .caption = 54, .area = Area::Purchase, .row = 2, .column = 1, .value = Value::Text,
     .member = &MovieRecord::YourRating, .columnName = "YourRating", .flags = Limited},
    {.field = Field::Website, .kind = Kind::Line, .name = "txtWebsite", .label = "lblWebsite", .caption = 55,
     .area = Area::Purchase, .row = 3, .column = 1, .span = 4, .value = Value::Text,
     .member = &MovieRecord::Website, .columnName = "Website", .flags = Limited, .button = "cmdGotoWebsite",
     .job = ButtonJob::OpenPage, .buttonCaption = 11},
    {.field = Field::FrontCover, .kind = Kind::Line, .name = "txtFrontCover", .label = "lblFrontCover",
     .caption = 56, .area = Area::Purchase, .row = 4, .column = 1, .span = 4, .value = Value::Cover,
     .member = &MovieRecord::FrontCoverID, .columnName = "FrontCoverID", .flags = Limited,
     .button = "cmdBrowseFC", .job = ButtonJob::ChoosePicture, .buttonCaption = 6,
     .buttonAlign = Qt::AlignLeft, .buttonAccessibleName = "Choose the front cover picture"},
    {.field = Field::BackCover, .kind = Kind::Line, .name = "txtBackCover", .label = "lblBackCover",
     .caption = 57, .area = Area::Purchase, .row = 5, .column = 1, .span = 4, .value = Value::Cover,
     .member = &MovieRecord::BackCoverID, .columnName = "BackCoverID", .flags = Limited,
     .button = "cmdBrowseBC", .job = ButtonJob::ChoosePicture, .buttonCaption = 6,
     .buttonAlign = Qt::AlignLeft, .buttonAccessibleName = "Choose the back cover picture"},
    {.field = Field::AdditionalInfo, .kind = Kind::Plain, .name = "txtAdditionalInfo", .label = "lblAdditionalInfo",
     .caption = 58, .area = Area::Purchase, .row = 6, .column = 1, .span = 5, .value = Value::Text,
     .member = &MovieRecord::AdditionalInfo, .columnName = "AdditionalInfo"},
};
// clang-format on

constexpr bool rowsInFieldOrder()
{
    // Too few rows also stop the build: the loop would read past the table, which a constant
    // expression may not do.
    for (int i = 0; i < kFieldCount; ++i)
        if (static_cast<int>(kFields[i].field) != i)
            return false;
    // The loop looks at the first kFieldCount rows only, so surplus rows are caught here.
    return std::size(kFields) == static_cast<size_t>(kFieldCount);
}

// The column type each value kind is shown from and read into (the alternative of Column);
// a row whose column is of another type would fail at run time in std::get.
constexpr size_t columnTypeOf(Value v)
{
    // The numbers are positions in the Column variant. Value::Year gives 2, for example, and the
    // YearReleased row passes because its member points to a std::optional<qint32>, the
    // alternative at position 2.
    switch (v) {
    case Value::None:
    case Value::Status:
        // Position 0 is the alternative of a row that sets no member. Status belongs here although
        // it names a database column, because its row points to no MovieRecord member.
        return 0;  // no column of its own
    case Value::Text:
    case Value::TrimmedShown:
    case Value::TrimmedRead:
    case Value::Listed:
    case Value::ListedExact:
    case Value::RunningTime:
    case Value::Cover:
        return 1;  // std::optional<QString>
    case Value::Region:
    case Value::Year:
        return 2;  // std::optional<qint32>
    case Value::Flag:
        return 3;  // bool
    case Value::Money:
        return 4;  // std::optional<double>
    case Value::Date:
        return 5;  // std::optional<QDateTime>
    }
    // Reached by a value kind that has no case above. No row's member has this index, so a row
    // using such a kind fails the assertion below instead of passing unnoticed.
    return std::variant_npos;
}

// Checks two rules for each row: its member is of the type its value kind works with, and it names
// a database column exactly when it has a value kind. Hours and Minutes have neither; Status has a
// kind and a column name but no member.
constexpr bool columnsFitTheirValues()
{
    for (const FieldRow &r : kFields)
        if (r.member.index() != columnTypeOf(r.value) || (r.columnName == nullptr) != (r.value == Value::None))
            return false;
    return true;
}
// columnTypeOf writes the positions as bare numbers. Reordering the alternatives of Column would
// silently change their meaning, so each number is tied to its type here.
static_assert(std::is_same_v<std::variant_alternative_t<1, Column>, std::optional<QString> MovieRecord::*> &&
                  std::is_same_v<std::variant_alternative_t<2, Column>, std::optional<qint32> MovieRecord::*> &&
                  std::is_same_v<std::variant_alternative_t<3, Column>, bool MovieRecord::*> &&
                  std::is_same_v<std::variant_alternative_t<4, Column>, std::optional<double> MovieRecord::*> &&
                  std::is_same_v<std::variant_alternative_t<5, Column>, std::optional<QDateTime> MovieRecord::*>,
              "columnTypeOf names the alternatives of Column");
static_assert(columnsFitTheirValues(), "each row's column is of the type its value kind shows and reads");

// Creates the box that fits the row's kind. The casts in the FieldControls accessors rely on this
// choice, so a new Kind needs a case here and an accessor that casts to the same class.
QWidget *makeBox(const FieldRow &r, QWidget *parent)
{
    switch (r.kind) {
    case Kind::Line:
        return MakeLine(parent, r.name);
    case Kind::Plain:
        return MakePlain(parent, r.name);
    case Kind::List:
        return MakeEditorCombo(parent, r.name);
    case Kind::Check:
        break;
    }
    // A check box is made after the switch so that each path returns a widget; a Kind without a
    // case of its own would end up here too.
    auto *check = new QCheckBox(parent);
    check->setObjectName(QLatin1String(r.name));
    return check;
}

} // namespace

std::span<const FieldRow> FieldTable()
{
    // The build stops here when the table and the Field enumeration drift apart, which RowOf and
    // the m_made array depend on.
    static_assert(rowsInFieldOrder(), "one row per field, in the order of Field");
    return kFields;
}

// Finds the row by position, without a search or a range check. Field::Count, which labelFor uses
// for "no other field", has no row and must not be passed.
const FieldRow &RowOf(Field f)
{
    return kFields[static_cast<size_t>(f)];
}

// The four typed accessors work alike: the row's kind tells which class makeBox created, so a
// static cast is enough. The assertion checks the kind in debug builds only; in a release build a
// wrong Field would give a pointer of the wrong class. They may be used only once BuildFieldPages
// has filled in the boxes.
QLineEdit *FieldControls::line(Field f) const
{
    Q_ASSERT(RowOf(f).kind == Kind::Line);
    return static_cast<QLineEdit *>(box(f));
}

QPlainTextEdit *FieldControls::plain(Field f) const
{
    Q_ASSERT(RowOf(f).kind == Kind::Plain);
    return static_cast<QPlainTextEdit *>(box(f));
}

QComboBox *FieldControls::combo(Field f) const
{
    Q_ASSERT(RowOf(f).kind == Kind::List);
    return static_cast<QComboBox *>(box(f));
}

QCheckBox *FieldControls::check(Field f) const
{
    Q_ASSERT(RowOf(f).kind == Kind::Check);
    return static_cast<QCheckBox *>(box(f));
}

// Sets texts only and creates nothing, so it can run again whenever the captions have to be
// renewed.
void FieldControls::loadCaptions() const
{
    for (const FieldRow &r : kFields) {
        // A check box carries its caption itself and its row has no label. A row of any other kind
        // must have one, since label() is used here without a test.
        if (r.kind == Kind::Check)
            check(r.field)->setText(FormCaption(r.caption));
        else
            label(r.field)->setText(FormCaption(r.caption));
        // The small "..." buttons keep their text.
        if (r.button && r.buttonCaption > 0)
            button(r.field)->setText(ButtonCaption(r.buttonCaption));
    }
}

// Lists the controls of a page in the order of the table, each box followed by its button, as in
// cboStudio, cmdEditStudio, cboGenre. This is not strictly the order on the screen: UPC comes
// before YearReleased although it stands to the right of it. Changing the order means changing
// Field and the table together.
QList<QWidget *> FieldControls::keyboardOrder(Page page) const
{
    QList<QWidget *> out;
    for (const FieldRow &r : kFields) {
        if (PageOf(r) != page)
            continue;
        // A box that only shows a value is disabled and cannot take the focus, so it has no place
        // in the order.
        if (!(r.flags & ShowOnly))
            out << box(r.field);
        if (r.button)
            out << button(r.field);
    }
    return out;
}

// Gives the widgets that show a caption on this page: the label, or the box itself for a check
// box, and then the row's button. Unlike keyboardOrder it keeps the rows that only show a value,
// since their labels have captions too.
QList<QWidget *> FieldControls::captioned(Page page) const
{
    QList<QWidget *> out;
    for (const FieldRow &r : kFields) {
        if (PageOf(r) != page)
            continue;
        out << (r.label ? static_cast<QWidget *>(label(r.field)) : box(r.field));
        if (r.button)
            out << button(r.field);
    }
    return out;
}

// Creates and places the controls of both pages. It gives each page its layout, so it must be
// called once, on pages that have none yet. The labels get their buddies in a second pass, when
// all the boxes exist, so labelFor may name a field in any row. The running time's label leads to
// the Hours box because its own box is disabled.
FieldControls BuildFieldPages(QWidget *moviePage, QWidget *purchasePage)
{
    FieldControls made;
    // The running time's boxes share a row of their own, as do the check boxes.
    auto *fraRunningTime = new QWidget(moviePage);
    fraRunningTime->setObjectName(QStringLiteral("fraRunningTime"));
    auto *runningTime = new QHBoxLayout(fraRunningTime);
    runningTime->setContentsMargins(0, 0, 0, 0);
    // Without a parent for now; the movie page's grid takes it over at the end, when it is added
    // there.
    auto *checks = new QHBoxLayout;

    auto *movie = new QGridLayout(moviePage);
    // The movie grid has seven columns: label, box and button at 0 to 2, a gap at 3, and label,
    // box and button again at 4 to 6. Only the two box columns stretch, so they share the spare
    // width equally.
    movie->setColumnStretch(1, 1);
    movie->setColumnStretch(5, 1);
    movie->setColumnMinimumWidth(3, 12);
    auto *purchase = new QGridLayout(purchasePage);
    // The purchase grid has its gap at column 2, with the second label at 3 and the second box
    // from 4. Long rows such as Website run across the gap from 1 to 4 and have their button at 5.
    purchase->setColumnStretch(1, 1);
    purchase->setColumnStretch(4, 1);
    purchase->setColumnMinimumWidth(2, 12);

    // The base width of the number boxes, to which each row adds its widthPlus. If "8888" measures
    // 32 pixels, the base is 48, the year box may be 64 wide and the running time 72. The movie
    // page's font is the right one to measure, as the rows with such a limit all lie there.
    const int digitWidth = QFontMetrics(moviePage->font()).horizontalAdvance(QStringLiteral("8888")) + 16;
    for (const FieldRow &r : kFields) {
        QWidget *parent = r.area == Area::Purchase ? purchasePage
                          : r.area == Area::RunningTime ? fraRunningTime
                                                        : moviePage;
        // A reference into the result, so what is made below is stored there directly, under the
        // position of its Field.
        FieldControls::Made &m = made.m_made[static_cast<size_t>(r.field)];
        if (r.label)
            m.label = MakeLabel(parent, r.label);
        m.box = makeBox(r, parent);
        // A button with a caption number starts empty and gets its text from loadCaptions; the
        // others get "..." here, which loadCaptions leaves alone.
        if (r.button)
            m.button = MakeEditorButton(parent, r.button, r.buttonCaption > 0 ? QString() : QStringLiteral("..."));

        // The cast is unchecked, so maxLength may be set only on rows of Kind::Line. The Limited
        // flag sets no length here.
        if (r.maxLength > 0)
            static_cast<QLineEdit *>(m.box)->setMaxLength(r.maxLength);
        // Zero is a real value, meaning exactly the base width; only a negative widthPlus leaves
        // the box free to grow.
        if (r.widthPlus >= 0)
            m.box->setMaximumWidth(digitWidth + r.widthPlus);
        if (r.flags & ShowOnly)
            m.box->setEnabled(false);
        // Room for the given number of lines, plus 12 pixels around them. With a line spacing of
        // 16, the plot's two lines give 16 * 2 + 12 = 44.
        if (r.minLines > 0)
            m.box->setMinimumHeight(QFontMetrics(parent->font()).lineSpacing() * r.minLines + 12);
        if (r.accessibleName)
            m.box->setAccessibleName(QLatin1String(r.accessibleName));
        // The edit buttons show the same short texts, so a screen reader could not tell them
        // apart; the category does. A row with this job must have both a button and a category.
        if (r.job == ButtonJob::EditList)
            m.button->setAccessibleName(QStringLiteral("Edit the list: ") + QLatin1String(r.category));
        else if (r.buttonAccessibleName)
            m.button->setAccessibleName(QLatin1String(r.buttonAccessibleName));
        // This job also needs a button in its row. The minimum height of 0 fixes only the width
        // and leaves the height to the button.
        if (r.job == ButtonJob::OpenPage) {
            m.button->setProperty("tag", QStringLiteral("NoAutoSize"));
            m.button->setMinimumSize(platform::twipsToPixels(1665, m.button), 0);
        }

        switch (r.area) {
        case Area::RunningTime:
            // The gap goes in front of each pair except the first. The pairs stand in table order:
            // hours, minutes, then the total.
            if (runningTime->count() > 0)
                runningTime->addSpacing(8);
            runningTime->addWidget(m.label);
            runningTime->addWidget(m.box);
            break;
        case Area::Checks:
            if (checks->count() > 0)
                checks->addSpacing(12);
            checks->addWidget(m.box);
            break;
        case Area::Movie:
        case Area::Purchase: {
            QGridLayout *g = r.area == Area::Movie ? movie : purchase;
            const bool tall = r.kind == Kind::Plain;
            // The label takes the column just left of the box, so a row's column must be at least
            // 1. Beside a box of many lines it stays at the top instead of the middle.
            g->addWidget(m.label, r.row, r.column - 1, tall ? Qt::AlignTop : Qt::Alignment());
            g->addWidget(m.box, r.row, r.column, 1, r.span, r.align);
            // The button follows the last column the box covers: Studio, at column 1 with a span
            // of 1, has it at 2, and Website, at 1 with a span of 4, at 5. A row with a button
            // must leave that column free.
            if (m.button)
                g->addWidget(m.button, r.row, r.column + r.span, r.buttonAlign);
            // Spare height goes to the rows with many lines instead of being spread over the page.
            if (tall)
                g->setRowStretch(r.row, 1);
            break;
        }
        }
    }
    // The stretch at the end of both rows keeps their controls together at the left.
    runningTime->addStretch(1);
    checks->addStretch(1);
    // The table leaves rows 2 and 10 of the movie grid free for the running time and the check
    // boxes. A new field on this page must not use them, or it would lie on top of these.
    movie->addWidget(fraRunningTime, 2, 0, 1, 7);
    movie->addLayout(checks, 10, 1, 1, 6);

    // Labels name their boxes for the keyboard and for screen readers.
    for (const FieldRow &r : kFields)
        if (r.label)
            made.label(r.field)->setBuddy(made.box(r.labelFor == Field::Count ? r.field : r.labelFor));
    // The pages are the parents of the controls, so the result may be used only as long as both
    // pages exist.
    return made;
}

} // namespace editor
