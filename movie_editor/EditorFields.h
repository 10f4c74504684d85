#pragma once
// The record editor's fields, one row each: the control and its label, the column of the
// movie it shows, the lookup list that fills it and the button beside it, and its place in
// its page. The rows are in keyboard order. The pages, captions, keyboard order, lookup
// lists, showing a movie and reading the form all go through this table, so a new field is
// one more row.
#include "catalog/MovieRecord.h"
#include "movie_lookup/MovieData.h"

#include <QList>
#include <QString>
#include <Qt>
#include <array>
#include <span>
#include <variant>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace editor {

enum class Field {
    Title, UPC, YearReleased, Studio, Genre, Presentation, MovieType, Format, Owner, Rating, Layers, Sides,
    Encoding, Sounds, Hours, Minutes, RunningTime, Language, Edition, Color, SubTitles, CloseCaptioning, Status,
    Plot, PurchaseDate, PurchasePrice, PurchaseCondition, ReplacementCost, YourRating, Website, FrontCover,
    BackCover, AdditionalInfo,
    Count
};
inline constexpr int kFieldCount = static_cast<int>(Field::Count);

// The control a field is typed in or chosen from.
enum class Kind { Line, Plain, List, Check };

// How the field shows its column of a movie and gives it back.
enum class Value {
    None,         // the field is part of another (hours, minutes)
    Text,         // the text as it is
    TrimmedShown, // shown without its outer blanks, stored as typed
    TrimmedRead,  // shown as stored, stored without its outer blanks
    Listed,       // the list entry that matches best; an empty choice is not written
    ListedExact,  // only the very entry; one not listed is reported
    Region,       // "2-Albania" <-> 2
    Year,
    RunningTime,  // shown split into hours and minutes, composed from them
    Flag,
    Status,       // shown only: the store decides what is written
    Date,
    Money,
    Cover,        // shown only: the store places the picture
};

// Where a field's controls sit: the grid of the movie page or of the purchase page (the
// label in the column before the box, the button after its span), or in order in the row of
// the running time or of the check boxes.
enum class Area { Movie, RunningTime, Checks, Purchase };

// What the button beside a field does.
enum class ButtonJob { None, EditList, OpenPage, ChoosePicture };

namespace field {
enum : unsigned {
    Limited = 1,     // the box holds no more than the column
    Number = 2,      // digits only, right-aligned
    ClickFocus = 4,  // a click on the label puts the focus into the box
    Checked = 8,     // leaving the box runs its check
    ShowOnly = 16,   // never typed in, left out of the keyboard order
};
}

using Column = std::variant<std::monostate, std::optional<QString> catalog::MovieRecord::*,
                            std::optional<qint32> catalog::MovieRecord::*, bool catalog::MovieRecord::*,
                            std::optional<double> catalog::MovieRecord::*,
                            std::optional<QDateTime> catalog::MovieRecord::*>;

struct FieldRow {
    Field field;
    Kind kind;
    const char *name;          // the control's objectName
    const char *label;         // its label's objectName; none for a check box
    int caption;               // the caption entry of the label (or check box)
    Area area;
    int row = 0, column = 0, span = 1;  // in the page's grid
    Qt::Alignment align = {};
    Value value = Value::None;
    Column member = {};        // the column of the movie
    const char *columnName = nullptr;  // its name in the catalogue
    unsigned flags = 0;
    int maxLength = 0;
    int widthPlus = -1;        // as wide as four digits and this many pixels; -1: as the grid gives
    int minLines = 0;          // a box of many lines shows at least these
    Field labelFor = Field::Count;  // the box the label names when not its own (Count: its own)
    const char *accessibleName = nullptr;  // for a box without a label of its own
    const char *list = nullptr;     // the lookup table that fills the list
    const char *category = nullptr; // the list editor's page of that table
    QString MovieData::*found = nullptr;  // what a lookup found for it, added to the list when missing
    const char *button = nullptr;   // the button's objectName
    ButtonJob job = ButtonJob::None;
    int buttonCaption = 0;          // its caption entry; 0: a small "..." button
    Qt::Alignment buttonAlign = {};
    const char *buttonAccessibleName = nullptr;  // where its job does not name it
};

std::span<const FieldRow> FieldTable();
const FieldRow &RowOf(Field f);

// The two pages that hold fields.
enum class Page { Movie, Purchase };
inline Page PageOf(const FieldRow &r)
{
    return r.area == Area::Purchase ? Page::Purchase : Page::Movie;
}

// The fields' controls, made by BuildFieldPages with their objectNames.
class FieldControls {
public:
    QWidget *box(Field f) const { return at(f).box; }
    QLabel *label(Field f) const { return at(f).label; }
    QPushButton *button(Field f) const { return at(f).button; }
    QLineEdit *line(Field f) const;
    QPlainTextEdit *plain(Field f) const;
    QComboBox *combo(Field f) const;
    QCheckBox *check(Field f) const;

    void loadCaptions() const;
    QList<QWidget *> keyboardOrder(Page page) const;
    QList<QWidget *> captioned(Page page) const;  // what carries an access key, in keyboard order

private:
    friend FieldControls BuildFieldPages(QWidget *moviePage, QWidget *purchasePage);
    struct Made {
        QWidget *box = nullptr;
        QLabel *label = nullptr;
        QPushButton *button = nullptr;
    };
    const Made &at(Field f) const { return m_made[static_cast<size_t>(f)]; }
    std::array<Made, kFieldCount> m_made{};
};

// Makes every field's controls on its page and lays both pages out.
FieldControls BuildFieldPages(QWidget *moviePage, QWidget *purchasePage);

} // namespace editor
