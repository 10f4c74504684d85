#pragma once
// The record editor's pages and its row of buttons, each built on its own: the controls by
// their names, laid out, their labels naming them, in keyboard order.
#include <QList>
#include <QString>

class QBoxLayout;
class QCheckBox;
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

// The editor's controls, made with their objectNames.
QLabel *MakeLabel(QWidget *parent, const char *name);
QLineEdit *MakeLine(QWidget *parent, const char *name);
QComboBox *MakeCombo(QWidget *parent, const char *name);
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text = QString());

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

// The first page: the movie.
struct MoviePage {
    QLabel *lblTitle, *lblYearReleased, *lblStudio, *lblGenre, *lblPresentation, *lblMovieType, *lblFormat, *lblOwner,
        *lblRating, *lblLayers, *lblSides, *lblEncoding, *lblHours, *lblMinutes, *lblRunningTime, *lblLanguage,
        *lblEdition, *lblStatus, *lblPlot, *lblSounds, *lblUPC;
    QLineEdit *txtTitle, *txtYearReleased, *txtHours, *txtMinutes, *txtRunningTime, *txtUPC;
    QPlainTextEdit *txtPlot;
    QComboBox *cboStudio, *cboGenre, *cboPresentation, *cboMovieType, *cboOwner, *cboFormat, *cboRating, *cboLanguage,
        *cboEdition, *cboLayers, *cboSides, *cboSounds, *cboEncoding, *cboStatus;
    QPushButton *cmdEditStudio, *cmdEditGenre, *cmdEditPresentation, *cmdEditMovieType, *cmdEditOwner, *cmdEditFormat,
        *cmdEditRating, *cmdEditLanguage, *cmdEditEdition, *cmdEditLayers, *cmdEditSides, *cmdEditSounds,
        *cmdEditEncoding;
    QCheckBox *chkColor, *chkSubTitles, *chkCloseCaptioning;

    void loadCaptions();
    QList<QWidget *> keyboardOrder() const;
    QList<QWidget *> captioned() const;  // what carries an access key, in keyboard order
};
MoviePage BuildMoviePage(QWidget *page);

// The last page: purchase data, web site, covers and notes.
struct PurchasePage {
    QLabel *lblPurchaseDate, *lblPurchasePrice, *lblPurchaseCondition, *lblReplacementCost, *lblYourRating, *lblWebsite,
        *lblFrontCover, *lblBackCover, *lblAdditionalInfo;
    QLineEdit *txtPurchaseDate, *txtPurchasePrice, *txtPurchaseCondition, *txtReplacementCost, *txtYourRating,
        *txtWebsite, *txtFrontCover, *txtBackCover;
    QPlainTextEdit *txtAdditionalInfo;
    QPushButton *cmdGotoWebsite, *cmdBrowseFC, *cmdBrowseBC;

    void loadCaptions();
    QList<QWidget *> keyboardOrder() const;
    QList<QWidget *> captioned() const;
};
PurchasePage BuildPurchasePage(QWidget *page);

// The buttons under the pages, laid out in a row of their own.
struct CommandRow {
    QPushButton *cmdIMDb, *cmdSearchOnline, *cmdSearchLocal, *cmdBorrowed, *cmdStore, *cmdCancel;
};
CommandRow BuildCommandRow(QWidget *window, QBoxLayout *into);

} // namespace editor
