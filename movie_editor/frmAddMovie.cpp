#include "movie_editor/frmAddMovie.h"

#include "catalog/LookupLists.h"
#include "catalog/MovieCounts.h"
#include "catalog/MovieStore.h"
#include "catalog/MovieStoreSteps.h"
#include "catalog/Schema.h"
#include "catalog/SqlUtil.h"
#include "core/FileUtils.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "core/TextRoutines.h"
#include "list_editor/ListEditorAccess.h"
#include "movie_editor/EditorRules.h"
#include "movie_lookup/CSearch.h"
#include "platform/FileChooser.h"
#include "platform/MessageBox.h"
#include "platform/SafeFile.h"
#include "platform/Twips.h"
#include "widgets/WindowRoutines.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QShortcut>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

using catalog::MovieRecord;
using catalog::MovieStatus;
using platform::MessageBox;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

const QString kFormName = QStringLiteral("frmAddMovie");
const QString kStoreEntry = QStringLiteral("&Store Entry");
const QString kStoreEdited = QStringLiteral("&Store Edited");
constexpr int kHelpTopic = 1001;
constexpr int kStatusInLibrary = 3;
constexpr int kStatusBorrowed = 2;
// A cover larger than this is no picture the windows would show.
constexpr qint64 kMaxCoverBytes = 64LL * 1024 * 1024;
// The list position of each status code (code + 2).
const char *const kStatusNames[] = {"Desired", "Ordered", "Borrowed", "In Library"};

QString currentYear()
{
    return QString::number(QDate::currentDate().year());
}

// The access key of a caption ("&Sides" -> 's'), 0 when it has none ("&&" is a plain "&").
QChar accessKey(const QString &caption)
{
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption.at(i + 1).toLower();
    }
    return QChar();
}

// One caption of the window whose access key may have to move.
struct CaptionSlot {
    std::function<QString()> get;
    std::function<void(const QString &)> set;
};

// Gives each caption a key no earlier caption holds: a caption keeps its own key when it
// is free, else takes the first free letter of its text, else has none (Tab still reaches
// its control). The visible text never changes.
void uniqueAccessKeys(const QVector<CaptionSlot> &captionSlots, QSet<QChar> &used)
{
    QVector<int> moved;
    for (int n = 0; n < captionSlots.size(); ++n) {
        const QChar k = accessKey(captionSlots[n].get());
        if (k.isNull())
            continue;
        if (used.contains(k))
            moved << n;
        else
            used.insert(k);
    }
    for (int n : moved) {
        QString text = captionSlots[n].get();
        // The caption without its key, "&&" kept.
        QString plain;
        for (int i = 0; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('&') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                plain += QStringLiteral("&&");
                ++i;
            } else if (text.at(i) != QLatin1Char('&')) {
                plain += text.at(i);
            }
        }
        text = plain;
        for (int i = 0; i < plain.size(); ++i) {
            if (plain.at(i) == QLatin1Char('&')) {
                ++i;
                continue;
            }
            if (plain.at(i).isLetterOrNumber() && !used.contains(plain.at(i).toLower())) {
                used.insert(plain.at(i).toLower());
                text = plain.left(i) + QLatin1Char('&') + plain.mid(i);
                break;
            }
        }
        captionSlots[n].set(text);
    }
}

// "05" -> "5": hours and minutes read from a time show as plain numbers.
QString plainNumber(const QString &digits)
{
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? QString::number(n) : digits;
}

QString nameQuestion(const QString &proposal, const char *what)
{
    return QStringLiteral("Is\r\n\r\n") + proposal + QStringLiteral("\r\n\r\nok for the ") + QLatin1String(what) +
           QStringLiteral("?");
}

std::optional<QString> comboValue(const QComboBox *combo)
{
    const QString t = combo->currentText();
    // An empty list choice names no entry of its list, so it is not written.
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

QStringList comboItems(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

int exactIndex(const QComboBox *combo, const QString &text)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The popup shows whole entries even where the box is narrower.
void widenPopup(QComboBox *combo)
{
    int widest = 0;
    const QFontMetrics fm(combo->font());
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
    combo->view()->setMinimumWidth(widest + platform::twipsToPixels(400, combo));
}

// A refilled list shows the kept entry while it is still listed, else its default entry,
// else its first.
void selectAfterFill(QComboBox *combo, const QString &keep, const QString &defaultText)
{
    if (combo->count() == 0)
        return;
    int index = keep.isEmpty() ? -1 : exactIndex(combo, keep);
    if (index < 0)
        index = defaultText.isEmpty() ? 0 : std::max(0, exactIndex(combo, defaultText));
    combo->setCurrentIndex(index);
    widenPopup(combo);
}

QString chooseImageFile(QWidget *parent, const QString &folder)
{
    // Every picture format the windows show. A folder that is not there would be typed in as
    // a file name: the dialog then starts in its own default folder.
    return platform::FileChooser::openFile(
        parent, QStringLiteral("Select Image to display"), QFileInfo(folder).isDir() ? folder : QString(),
        QStringLiteral("Graphics (Standard Web) (*.png *.webp *.jpg *.jpeg *.gif *.bmp);;All Files (*)"));
}

void limitPlainText(QPlainTextEdit *box, int maxLength)
{
    box->setProperty("vnMaxLength", maxLength);
}

void setPlainLimitHandler(QPlainTextEdit *box)
{
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box] {
        const int max = box->property("vnMaxLength").toInt();
        if (max <= 0)
            return;
        const QString t = box->toPlainText();
        if (t.size() > max) {
            QSignalBlocker b(box);
            box->setPlainText(t.left(max));
            box->moveCursor(QTextCursor::End);
        }
    });
}

// A page that scrolls when the window is smaller than the page wants; its size hint is the
// page's whole size, so the window opens showing all of it where it can.
class PageScroll : public QScrollArea {
public:
    explicit PageScroll(QWidget *page)
    {
        setObjectName(page->objectName() + QStringLiteral("_scroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setWidget(page);
    }
    QSize sizeHint() const override
    {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        return widget()->sizeHint() + QSize(bar, 0);
    }
};

} // namespace

// --- construction --------------------------------------------------------------------------

frmAddMovie::frmAddMovie(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(kFormName);
    // A lookup object serves one call and is released.
    searchLocal = [](const QString &title, const QString &upc) { return CSearch().SearchLocal(title, upc); };
    retrieveData = [](const QString &title, const QString &upc) { return CSearch().RetrieveData(title, upc); };
    uploadMovies = [] { RunUploadMovies(); };
    openMovieSite = [](MovieSiteQuery &q) { OpenMovieSite(q); };
    openWebPage = [](const QString &address) { OpenWebPage(address); };
    loanDesk = [](const LoanDeskPreset &p) { ShowBorrowedPreset(p); };
    resetMovieInfo = [](const QString &key, bool bold, const QString &title, const QString &marker) {
        ViewListingResetMovieInfo(key, bold, title, marker);
    };
    editList = [](const QString &category) {
        ShowListEditor();
        SetListEditorDefaultItem(category);
        SetListEditorRefreshAddMovie(true);
    };
    LookupResult = MovieData::blank();
    buildControls();
    SetHelpContext(this, kHelpTopic);
}

frmAddMovie::~frmAddMovie() = default;

QVector<frmAddMovie::LookupCombo> frmAddMovie::lookupCombos() const
{
    return {
        {cboStudio, "StudioList", cmdEditStudio, "Studios"},
        {cboGenre, "GenreList", cmdEditGenre, "Genres"},
        {cboPresentation, "PresentationList", cmdEditPresentation, "Presentations"},
        {cboMovieType, "MovieTypeList", cmdEditMovieType, "Movie Types"},
        {cboOwner, "OwnerList", cmdEditOwner, "Owners"},
        {cboFormat, "FormatList", cmdEditFormat, "Format"},
        {cboRating, "RatingList", cmdEditRating, "Ratings"},
        {cboLanguage, "LanguageList", cmdEditLanguage, "Languages"},
        {cboEdition, "EditionList", cmdEditEdition, "Editions"},
        {cboLayers, "LayerList", cmdEditLayers, "Layers"},
        {cboSides, "SideList", cmdEditSides, "Sides"},
        {cboSounds, "SoundList", cmdEditSounds, "Sounds"},
        {cboEncoding, "EncodingCountryList", cmdEditEncoding, "Encoding"},
    };
}

void frmAddMovie::buildControls()
{
    auto label = [](QWidget *parent, const char *name) {
        auto *l = new QLabel(parent);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto line = [](QWidget *parent, const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto combo = [](QWidget *parent, const char *name) {
        auto *c = new QComboBox(parent);
        c->setObjectName(QLatin1String(name));
        c->setEditable(false);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(10);
        c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return c;
    };
    auto button = [](QWidget *parent, const char *name, const QString &text = QString()) {
        auto *b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    auto check = [](QWidget *parent, const char *name) {
        auto *c = new QCheckBox(parent);
        c->setObjectName(QLatin1String(name));
        return c;
    };

    ts = new QTabWidget(this);
    ts->setObjectName(QStringLiteral("ts"));
    fraInfo = new QWidget;
    fraInfo->setObjectName(QStringLiteral("fraInfo"));
    fraActorActress = new QWidget;
    fraActorActress->setObjectName(QStringLiteral("fraActorActress"));
    fraOffScene = new QWidget;
    fraOffScene->setObjectName(QStringLiteral("fraOffScene"));
    fraExtendedInfo = new QWidget;
    fraExtendedInfo->setObjectName(QStringLiteral("fraExtendedInfo"));
    // The pages scroll inside the window when it is smaller than they want, so Store and
    // Cancel stay in sight on a small screen.
    for (QWidget *page : {fraInfo, fraActorActress, fraOffScene, fraExtendedInfo})
        ts->addTab(new PageScroll(page), QString());

    // Page 1: the movie.
    QWidget *p = fraInfo;
    lblTitle = label(p, "lblTitle");
    txtTitle = line(p, "txtTitle");
    lblUPC = label(p, "lblUPC");
    txtUPC = line(p, "txtUPC");
    lblYearReleased = label(p, "lblYearReleased");
    txtYearReleased = line(p, "txtYearReleased");
    txtYearReleased->setMaxLength(4);
    auto *fraRunningTime = new QWidget(p);
    fraRunningTime->setObjectName(QStringLiteral("fraRunningTime"));
    lblHours = label(fraRunningTime, "lblHours");
    txtHours = line(fraRunningTime, "txtHours");
    txtHours->setMaxLength(2);
    lblMinutes = label(fraRunningTime, "lblMinutes");
    txtMinutes = line(fraRunningTime, "txtMinutes");
    txtMinutes->setMaxLength(3);
    lblRunningTime = label(fraRunningTime, "lblRunningTime");
    txtRunningTime = line(fraRunningTime, "txtRunningTime");
    txtRunningTime->setEnabled(false);
    const int digitWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("8888")) + 16;
    for (QLineEdit *e : {txtHours, txtMinutes})
        e->setMaximumWidth(digitWidth);
    txtYearReleased->setMaximumWidth(digitWidth + 16);
    txtRunningTime->setMaximumWidth(digitWidth + 24);
    auto *rt = new QHBoxLayout(fraRunningTime);
    rt->setContentsMargins(0, 0, 0, 0);
    rt->addWidget(lblHours);
    rt->addWidget(txtHours);
    rt->addSpacing(8);
    rt->addWidget(lblMinutes);
    rt->addWidget(txtMinutes);
    rt->addSpacing(8);
    rt->addWidget(lblRunningTime);
    rt->addWidget(txtRunningTime);
    rt->addStretch(1);

    lblStudio = label(p, "lblStudio");
    cboStudio = combo(p, "cboStudio");
    cmdEditStudio = button(p, "cmdEditStudio");
    lblGenre = label(p, "lblGenre");
    cboGenre = combo(p, "cboGenre");
    cmdEditGenre = button(p, "cmdEditGenre");
    lblPresentation = label(p, "lblPresentation");
    cboPresentation = combo(p, "cboPresentation");
    cmdEditPresentation = button(p, "cmdEditPresentation");
    lblMovieType = label(p, "lblMovieType");
    cboMovieType = combo(p, "cboMovieType");
    cmdEditMovieType = button(p, "cmdEditMovieType");
    lblFormat = label(p, "lblFormat");
    cboFormat = combo(p, "cboFormat");
    cmdEditFormat = button(p, "cmdEditFormat");
    lblOwner = label(p, "lblOwner");
    cboOwner = combo(p, "cboOwner");
    cmdEditOwner = button(p, "cmdEditOwner");
    lblRating = label(p, "lblRating");
    cboRating = combo(p, "cboRating");
    cmdEditRating = button(p, "cmdEditRating");
    lblLayers = label(p, "lblLayers");
    cboLayers = combo(p, "cboLayers");
    cmdEditLayers = button(p, "cmdEditLayers", QStringLiteral("..."));
    lblSides = label(p, "lblSides");
    cboSides = combo(p, "cboSides");
    cmdEditSides = button(p, "cmdEditSides", QStringLiteral("..."));
    lblEncoding = label(p, "lblEncoding");
    cboEncoding = combo(p, "cboEncoding");
    cmdEditEncoding = button(p, "cmdEditEncoding", QStringLiteral("..."));
    lblSounds = label(p, "lblSounds");
    cboSounds = combo(p, "cboSounds");
    cmdEditSounds = button(p, "cmdEditSounds", QStringLiteral("..."));
    lblLanguage = label(p, "lblLanguage");
    cboLanguage = combo(p, "cboLanguage");
    cmdEditLanguage = button(p, "cmdEditLanguage");
    lblEdition = label(p, "lblEdition");
    cboEdition = combo(p, "cboEdition");
    cmdEditEdition = button(p, "cmdEditEdition");
    chkColor = check(p, "chkColor");
    chkSubTitles = check(p, "chkSubTitles");
    chkCloseCaptioning = check(p, "chkCloseCaptioning");
    lblStatus = label(p, "lblStatus");
    cboStatus = combo(p, "cboStatus");
    lblPlot = label(p, "lblPlot");
    txtPlot = new QPlainTextEdit(p);
    txtPlot->setObjectName(QStringLiteral("txtPlot"));
    txtPlot->setTabChangesFocus(true);
    setPlainLimitHandler(txtPlot);

    auto *g = new QGridLayout(p);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(5, 1);
    g->setColumnMinimumWidth(3, 12);
    int row = 0;
    g->addWidget(lblTitle, row, 0);
    g->addWidget(txtTitle, row, 1, 1, 6);
    ++row;
    g->addWidget(lblYearReleased, row, 0);
    g->addWidget(txtYearReleased, row, 1, 1, 2, Qt::AlignLeft);
    g->addWidget(lblUPC, row, 4);
    g->addWidget(txtUPC, row, 5, 1, 2);
    ++row;
    g->addWidget(fraRunningTime, row, 0, 1, 7);
    auto pair = [&](int r, int col, QLabel *l, QComboBox *c, QPushButton *b) {
        g->addWidget(l, r, col);
        g->addWidget(c, r, col + 1, 1, b ? 1 : 2);
        if (b)
            g->addWidget(b, r, col + 2);
    };
    ++row;
    pair(row, 0, lblStudio, cboStudio, cmdEditStudio);
    pair(row, 4, lblGenre, cboGenre, cmdEditGenre);
    ++row;
    pair(row, 0, lblPresentation, cboPresentation, cmdEditPresentation);
    pair(row, 4, lblMovieType, cboMovieType, cmdEditMovieType);
    ++row;
    pair(row, 0, lblFormat, cboFormat, cmdEditFormat);
    pair(row, 4, lblOwner, cboOwner, cmdEditOwner);
    ++row;
    pair(row, 0, lblRating, cboRating, cmdEditRating);
    pair(row, 4, lblLayers, cboLayers, cmdEditLayers);
    ++row;
    pair(row, 0, lblSides, cboSides, cmdEditSides);
    pair(row, 4, lblEncoding, cboEncoding, cmdEditEncoding);
    ++row;
    pair(row, 0, lblSounds, cboSounds, cmdEditSounds);
    pair(row, 4, lblLanguage, cboLanguage, cmdEditLanguage);
    ++row;
    pair(row, 0, lblEdition, cboEdition, cmdEditEdition);
    pair(row, 4, lblStatus, cboStatus, nullptr);
    ++row;
    auto *checks = new QHBoxLayout;
    checks->addWidget(chkColor);
    checks->addSpacing(12);
    checks->addWidget(chkSubTitles);
    checks->addSpacing(12);
    checks->addWidget(chkCloseCaptioning);
    checks->addStretch(1);
    g->addLayout(checks, row, 1, 1, 6);
    ++row;
    g->addWidget(lblPlot, row, 0, Qt::AlignTop);
    g->addWidget(txtPlot, row, 1, 1, 6);
    g->setRowStretch(row, 1);
    txtPlot->setMinimumHeight(QFontMetrics(font()).lineSpacing() * 2 + 12);

    // Page 2: the cast.
    p = fraActorActress;
    lv = new QTreeWidget(p);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setHeaderLabels({QStringLiteral("Actor Name"), QStringLiteral("Character Played")});
    lv->setAccessibleName(QStringLiteral("Cast"));
    lblActorName = label(p, "lblActorName");
    txtActorName = line(p, "txtActorName");
    lblCharacterName = label(p, "lblCharacterName");
    txtCharacterPlayed = line(p, "txtCharacterPlayed");
    cmdDelete = button(p, "cmdDelete");
    cmdEdit = button(p, "cmdEdit");
    cmdAdd = button(p, "cmdAdd");
    // Page 3: the crew.
    QWidget *q = fraOffScene;
    lvDirProdWrit = new QTreeWidget(q);
    lvDirProdWrit->setObjectName(QStringLiteral("lvDirProdWrit"));
    lvDirProdWrit->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Job Title")});
    lvDirProdWrit->setAccessibleName(QStringLiteral("Crew"));
    lblName = label(q, "lblName");
    txtName = line(q, "txtName");
    lblJobFunction = label(q, "lblJobFunction");
    cboJobFunction = combo(q, "cboJobFunction");
    cmdDeleteDirProdWrit = button(q, "cmdDeleteDirProdWrit");
    cmdEditDirProdWrit = button(q, "cmdEditDirProdWrit");
    cmdAddDirProdWrit = button(q, "cmdAddDirProdWrit");
    auto peoplePage = [](QWidget *page, QTreeWidget *list, QLabel *l1, QWidget *b1, QLabel *l2, QWidget *b2,
                         QPushButton *del, QPushButton *edit, QPushButton *add) {
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->header()->setSectionResizeMode(QHeaderView::Stretch);
        auto *v = new QVBoxLayout(page);
        v->addWidget(list, 1);
        auto *boxes = new QGridLayout;
        boxes->addWidget(l1, 0, 0);
        boxes->addWidget(b1, 0, 1);
        boxes->addWidget(l2, 1, 0);
        boxes->addWidget(b2, 1, 1);
        boxes->setColumnStretch(1, 1);
        v->addLayout(boxes);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(del);
        buttons->addWidget(edit);
        buttons->addWidget(add);
        v->addLayout(buttons);
    };
    peoplePage(fraActorActress, lv, lblActorName, txtActorName, lblCharacterName, txtCharacterPlayed, cmdDelete, cmdEdit,
               cmdAdd);
    peoplePage(fraOffScene, lvDirProdWrit, lblName, txtName, lblJobFunction, cboJobFunction, cmdDeleteDirProdWrit,
               cmdEditDirProdWrit, cmdAddDirProdWrit);

    // Page 4: purchase data, web site, covers, notes.
    p = fraExtendedInfo;
    lblPurchaseDate = label(p, "lblPurchaseDate");
    txtPurchaseDate = line(p, "txtPurchaseDate");
    lblPurchasePrice = label(p, "lblPurchasePrice");
    txtPurchasePrice = line(p, "txtPurchasePrice");
    lblPurchaseCondition = label(p, "lblPurchaseCondition");
    txtPurchaseCondition = line(p, "txtPurchaseCondition");
    lblReplacementCost = label(p, "lblReplacementCost");
    txtReplacementCost = line(p, "txtReplacementCost");
    lblYourRating = label(p, "lblYourRating");
    txtYourRating = line(p, "txtYourRating");
    lblWebsite = label(p, "lblWebsite");
    txtWebsite = line(p, "txtWebsite");
    cmdGotoWebsite = button(p, "cmdGotoWebsite");
    cmdGotoWebsite->setProperty("tag", QStringLiteral("NoAutoSize"));
    lblFrontCover = label(p, "lblFrontCover");
    txtFrontCover = line(p, "txtFrontCover");
    cmdBrowseFC = button(p, "cmdBrowseFC");
    lblBackCover = label(p, "lblBackCover");
    txtBackCover = line(p, "txtBackCover");
    cmdBrowseBC = button(p, "cmdBrowseBC");
    lblAdditionalInfo = label(p, "lblAdditionalInfo");
    txtAdditionalInfo = new QPlainTextEdit(p);
    txtAdditionalInfo->setObjectName(QStringLiteral("txtAdditionalInfo"));
    txtAdditionalInfo->setTabChangesFocus(true);
    setPlainLimitHandler(txtAdditionalInfo);
    auto *e = new QGridLayout(p);
    e->setColumnStretch(1, 1);
    e->setColumnStretch(4, 1);
    e->setColumnMinimumWidth(2, 12);
    e->addWidget(lblPurchaseDate, 0, 0);
    e->addWidget(txtPurchaseDate, 0, 1);
    e->addWidget(lblPurchasePrice, 0, 3);
    e->addWidget(txtPurchasePrice, 0, 4, 1, 2);
    e->addWidget(lblPurchaseCondition, 1, 0);
    e->addWidget(txtPurchaseCondition, 1, 1);
    e->addWidget(lblReplacementCost, 1, 3);
    e->addWidget(txtReplacementCost, 1, 4, 1, 2);
    e->addWidget(lblYourRating, 2, 0);
    e->addWidget(txtYourRating, 2, 1);
    e->addWidget(lblWebsite, 3, 0);
    e->addWidget(txtWebsite, 3, 1, 1, 4);
    e->addWidget(cmdGotoWebsite, 3, 5);
    e->addWidget(lblFrontCover, 4, 0);
    e->addWidget(txtFrontCover, 4, 1, 1, 4);
    e->addWidget(cmdBrowseFC, 4, 5, Qt::AlignLeft);
    e->addWidget(lblBackCover, 5, 0);
    e->addWidget(txtBackCover, 5, 1, 1, 4);
    e->addWidget(cmdBrowseBC, 5, 5, Qt::AlignLeft);
    e->addWidget(lblAdditionalInfo, 6, 0, Qt::AlignTop);
    e->addWidget(txtAdditionalInfo, 6, 1, 1, 5);
    e->setRowStretch(6, 1);

    // The buttons under the pages.
    cmdIMDb = button(this, "cmdIMDb", QStringLiteral("IMDb"));
    cmdSearchOnline = button(this, "cmdSearchOnline");
    cmdSearchOnline->setProperty("tag", QStringLiteral("noautosize"));
    cmdSearchLocal = button(this, "cmdSearchLocal");
    cmdSearchLocal->setProperty("tag", QStringLiteral("noautosize"));
    cmdBorrowed = button(this, "cmdBorrowed");
    cmdBorrowed->hide();
    cmdStore = button(this, "cmdStore", kStoreEntry);
    cmdCancel = button(this, "cmdCancel");
    for (QPushButton *b : {cmdSearchOnline, cmdSearchLocal})
        b->setMinimumSize(platform::twipsToPixels(1440, b), platform::twipsToPixels(375, b));
    cmdGotoWebsite->setMinimumSize(platform::twipsToPixels(1665, cmdGotoWebsite), 0);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cmdIMDb);
    bottom->addWidget(cmdSearchOnline);
    bottom->addWidget(cmdSearchLocal);
    bottom->addStretch(1);
    bottom->addWidget(cmdBorrowed);
    bottom->addWidget(cmdStore);
    bottom->addWidget(cmdCancel);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(5, 5, 5, 5);
    outer->addWidget(ts, 1);
    outer->addLayout(bottom);

    // Labels name their boxes for the keyboard and for screen readers.
    const std::pair<QLabel *, QWidget *> buddies[] = {
        {lblTitle, txtTitle},
        {lblYearReleased, txtYearReleased},
        {lblStudio, cboStudio},
        {lblGenre, cboGenre},
        {lblPresentation, cboPresentation},
        {lblMovieType, cboMovieType},
        {lblFormat, cboFormat},
        {lblOwner, cboOwner},
        {lblRating, cboRating},
        {lblLayers, cboLayers},
        {lblSides, cboSides},
        {lblEncoding, cboEncoding},
        {lblSounds, cboSounds},
        {lblHours, txtHours},
        {lblMinutes, txtMinutes},
        {lblRunningTime, txtHours},
        {lblLanguage, cboLanguage},
        {lblEdition, cboEdition},
        {lblStatus, cboStatus},
        {lblPlot, txtPlot},
        {lblUPC, txtUPC},
        {lblActorName, txtActorName},
        {lblCharacterName, txtCharacterPlayed},
        {lblName, txtName},
        {lblJobFunction, cboJobFunction},
        {lblPurchaseDate, txtPurchaseDate},
        {lblPurchasePrice, txtPurchasePrice},
        {lblPurchaseCondition, txtPurchaseCondition},
        {lblReplacementCost, txtReplacementCost},
        {lblYourRating, txtYourRating},
        {lblWebsite, txtWebsite},
        {lblFrontCover, txtFrontCover},
        {lblBackCover, txtBackCover},
        {lblAdditionalInfo, txtAdditionalInfo},
    };
    for (const auto &[l, box] : buddies)
        l->setBuddy(box);
    txtRunningTime->setAccessibleName(QStringLiteral("Running Time"));
    for (const LookupCombo &c : lookupCombos())
        c.edit->setAccessibleName(QStringLiteral("Edit the list: ") + QLatin1String(c.category));
    cmdBrowseFC->setAccessibleName(QStringLiteral("Choose the front cover picture"));
    cmdBrowseBC->setAccessibleName(QStringLiteral("Choose the back cover picture"));

    // A click on these labels puts the focus into their box.
    for (QLabel *l : {lblTitle, lblYearReleased, lblStudio, lblGenre, lblPresentation, lblMovieType, lblFormat, lblOwner,
                      lblHours, lblMinutes, lblRunningTime, lblActorName, lblCharacterName})
        l->installEventFilter(this);
    for (QWidget *w : {static_cast<QWidget *>(txtTitle), static_cast<QWidget *>(txtYearReleased),
                       static_cast<QWidget *>(txtHours), static_cast<QWidget *>(txtMinutes)})
        w->installEventFilter(this);

    // Keyboard order, page by page.
    const QList<QWidget *> order1 = {txtTitle, txtUPC, txtYearReleased, cboStudio, cmdEditStudio, cboGenre, cmdEditGenre,
                                     cboPresentation, cmdEditPresentation, cboMovieType, cmdEditMovieType, cboFormat,
                                     cmdEditFormat, cboOwner, cmdEditOwner, cboRating, cmdEditRating, cboLayers,
                                     cmdEditLayers, cboSides, cmdEditSides, cboEncoding, cmdEditEncoding, cboSounds,
                                     cmdEditSounds, txtHours, txtMinutes, cboLanguage, cmdEditLanguage, cboEdition,
                                     cmdEditEdition, chkColor, chkSubTitles, chkCloseCaptioning, cboStatus, txtPlot};
    const QList<QWidget *> order2 = {lv, txtActorName, txtCharacterPlayed, cmdDelete, cmdEdit, cmdAdd};
    const QList<QWidget *> order3 = {lvDirProdWrit, txtName, cboJobFunction, cmdDeleteDirProdWrit, cmdEditDirProdWrit,
                                     cmdAddDirProdWrit};
    const QList<QWidget *> order4 = {txtPurchaseDate, txtPurchasePrice, txtPurchaseCondition, txtReplacementCost,
                                     txtYourRating, txtWebsite, cmdGotoWebsite, txtFrontCover, cmdBrowseFC, txtBackCover,
                                     cmdBrowseBC, txtAdditionalInfo};
    // One chain: the pages one after the other (Tab skips the hidden ones), then the tab
    // strip, the lookup buttons, Store and Cancel; from Cancel it wraps to the page shown.
    QList<QWidget *> chain = order1 + order2 + order3 + order4;
    chain << ts->tabBar() << cmdIMDb << cmdSearchOnline << cmdSearchLocal << cmdStore << cmdCancel;
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
    m_pageOrders = {order1, order2, order3, order4};

    // Events.
    connect(txtTitle, &QLineEdit::textChanged, this, &frmAddMovie::txtTitle_Change);
    connect(txtUPC, &QLineEdit::textChanged, this, &frmAddMovie::txtUPC_Change);
    for (QComboBox *c : {cboGenre, cboMovieType, cboStudio})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { AI_Rating(); });
    connect(cmdAdd, &QPushButton::clicked, this, &frmAddMovie::cmdAdd_Click);
    connect(cmdAddDirProdWrit, &QPushButton::clicked, this, &frmAddMovie::cmdAddDirProdWrit_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmAddMovie::cmdEdit_Click);
    connect(cmdEditDirProdWrit, &QPushButton::clicked, this, &frmAddMovie::cmdEditDirProdWrit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmAddMovie::cmdDelete_Click);
    connect(cmdDeleteDirProdWrit, &QPushButton::clicked, this, &frmAddMovie::cmdDeleteDirProdWrit_Click);
    // A click counts also on the entry already selected (after an Update or an Add).
    connect(lv, &QTreeWidget::itemSelectionChanged, this, &frmAddMovie::lv_Click);
    connect(lvDirProdWrit, &QTreeWidget::itemSelectionChanged, this, &frmAddMovie::lvDirProdWrit_Click);
    connect(lv, &QTreeWidget::itemClicked, this, &frmAddMovie::lv_Click);
    connect(lvDirProdWrit, &QTreeWidget::itemClicked, this, &frmAddMovie::lvDirProdWrit_Click);
    connect(lv, &QTreeWidget::itemDoubleClicked, this, [this] { cmdEdit_Click(); });
    auto castTyping = [this] {
        cmdAdd->setEnabled(!txtActorName->text().trimmed().isEmpty() || !txtCharacterPlayed->text().trimmed().isEmpty());
    };
    connect(txtActorName, &QLineEdit::textChanged, this, castTyping);
    connect(txtCharacterPlayed, &QLineEdit::textChanged, this, castTyping);
    connect(txtName, &QLineEdit::textChanged, this,
            [this] { cmdAddDirProdWrit->setEnabled(!txtName->text().trimmed().isEmpty()); });
    // Enter in the entry boxes adds, as the page's default button.
    for (QLineEdit *box : {txtActorName, txtCharacterPlayed})
        connect(box, &QLineEdit::returnPressed, this, [this] {
            if (cmdAdd->isEnabled())
                cmdAdd_Click();
        });
    connect(txtName, &QLineEdit::returnPressed, this, [this] {
        if (cmdAddDirProdWrit->isEnabled())
            cmdAddDirProdWrit_Click();
    });
    cboJobFunction->installEventFilter(this);
    // Esc cancels.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &frmAddMovie::closeForm);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    for (const LookupCombo &c : lookupCombos()) {
        const QString category = QLatin1String(c.category);
        connect(c.edit, &QPushButton::clicked, this, [this, category] { editList(category); });
    }
    // Store and Cancel act on the press of any mouse button and take no focus from a click,
    // so the title box's check never runs between the press and the store. The keyboard
    // (Space, the access key) reaches them through clicked.
    for (QPushButton *b : {cmdStore, cmdCancel}) {
        b->setFocusPolicy(Qt::TabFocus);
        b->installEventFilter(this);
    }
    connect(cmdStore, &QPushButton::clicked, this, &frmAddMovie::cmdStore_Press);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAddMovie::closeForm);
    connect(cmdSearchLocal, &QPushButton::clicked, this, &frmAddMovie::cmdSearchLocal_Press);
    connect(cmdSearchOnline, &QPushButton::clicked, this, &frmAddMovie::cmdSearchOnline_Press);
    connect(cmdIMDb, &QPushButton::clicked, this, &frmAddMovie::cmdIMDb_Press);
    connect(cmdGotoWebsite, &QPushButton::clicked, this, &frmAddMovie::cmdGotoWebsite_Click);
    connect(cmdBrowseFC, &QPushButton::clicked, this, [this] { BrowseForImage(txtFrontCover); });
    connect(cmdBrowseBC, &QPushButton::clicked, this, [this] { BrowseForImage(txtBackCover); });

    resize(platform::twipsToPixels(10365, this), platform::twipsToPixels(7650, this));
}

// --- load, captions, rights ------------------------------------------------------------------

void frmAddMovie::Form_Load()
{
    m_closing = false;
    try {
        LoadCaptions();
        blankControls();
        for (QCheckBox *c : {chkColor, chkSubTitles, chkCloseCaptioning})
            c->setChecked(true);
        InitForm();
        SetFieldLengths();
        setEditMode(false);
        LastPictureFolder = GetPicturesFolder();
        MarkFormLoaded(this, true);
        QTimer::singleShot(0, txtTitle, [t = QPointer<QLineEdit>(txtTitle)] {
            if (t && t->isVisible())
                t->setFocus();
        });
    } catch (const std::exception &e) {
        RecordLog(kFormName, QStringLiteral("Form_Load"), QString::fromLocal8Bit(e.what()), 1);
    }
}

void frmAddMovie::LoadCaptions()
{
    setWindowTitle(FormCaption(2));
    cmdCancel->setText(ButtonCaption(2));
    for (QPushButton *b : {cmdAdd, cmdAddDirProdWrit})
        b->setText(ButtonCaption(3));
    for (QPushButton *b : {cmdEdit, cmdEditDirProdWrit})
        b->setText(ButtonCaption(4));
    for (QPushButton *b : {cmdDelete, cmdDeleteDirProdWrit})
        b->setText(ButtonCaption(5));
    for (QPushButton *b : {cmdEditStudio, cmdEditGenre, cmdEditPresentation, cmdEditMovieType, cmdEditFormat, cmdEditOwner,
                           cmdEditRating, cmdEditLanguage, cmdEditEdition, cmdBrowseFC, cmdBrowseBC})
        b->setText(ButtonCaption(6));
    cmdBorrowed->setText(ButtonCaption(9));
    cmdStore->setText(ButtonCaption(10));
    cmdGotoWebsite->setText(ButtonCaption(11));
    cmdSearchOnline->setText(ButtonCaption(12));
    cmdSearchLocal->setText(ButtonCaption(13));
    for (int i = 0; i < 4; ++i)
        ts->setTabText(i, FormCaption(18 + i));
    const std::pair<QWidget *, int> captions[] = {
        {lblTitle, 22},          {lblYearReleased, 23},     {lblStudio, 24},         {lblGenre, 25},
        {lblPresentation, 26},   {lblMovieType, 27},        {lblFormat, 28},         {lblOwner, 29},
        {lblRating, 30},         {lblLayers, 31},           {lblSides, 32},          {lblEncoding, 33},
        {lblHours, 34},          {lblMinutes, 35},          {lblRunningTime, 36},    {lblLanguage, 37},
        {lblEdition, 38},        {chkColor, 39},            {chkSubTitles, 40},      {chkCloseCaptioning, 41},
        {lblStatus, 42},         {lblPlot, 43},             {lblSounds, 44},         {lblUPC, 45},
        {lblActorName, 46},      {lblCharacterName, 47},    {lblName, 48},           {lblJobFunction, 49},
        {lblPurchaseDate, 50},   {lblPurchasePrice, 51},    {lblPurchaseCondition, 52}, {lblReplacementCost, 53},
        {lblYourRating, 54},     {lblWebsite, 55},          {lblFrontCover, 56},     {lblBackCover, 57},
        {lblAdditionalInfo, 58},
    };
    for (const auto &[w, entry] : captions) {
        if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(FormCaption(entry));
        else if (auto *c = qobject_cast<QCheckBox *>(w))
            c->setText(FormCaption(entry));
    }
    applyRights();
    SetupForm(this);
    // After the sizing, which reads the designed captions.
    makeAccessKeysUnique();
    // The small "..." buttons keep their width beside the lists they edit.
    const int small = QFontMetrics(font()).horizontalAdvance(QStringLiteral("...")) + platform::twipsToPixels(240, this);
    for (const LookupCombo &c : lookupCombos())
        c.edit->setFixedWidth(std::max(c.edit->minimumWidth(), small));
    for (QPushButton *b : {cmdBrowseFC, cmdBrowseBC})
        b->setFixedWidth(std::max(b->minimumWidth(), small));
}

void frmAddMovie::makeAccessKeysUnique()
{
    const auto slot = [](QWidget *w) {
        if (auto *l = qobject_cast<QLabel *>(w))
            return CaptionSlot{[l] { return l->text(); }, [l](const QString &t) { l->setText(t); }};
        auto *b = qobject_cast<QAbstractButton *>(w);
        return CaptionSlot{[b] { return b->text(); }, [b](const QString &t) { b->setText(t); }};
    };
    // What is always on show first, Store before all; then each page on its own.
    QVector<CaptionSlot> always{slot(cmdStore), slot(cmdCancel), slot(cmdIMDb), slot(cmdSearchOnline),
                                slot(cmdSearchLocal)};
    for (int i = 0; i < ts->count(); ++i)
        always << CaptionSlot{[this, i] { return ts->tabText(i); }, [this, i](const QString &t) { ts->setTabText(i, t); }};
    QSet<QChar> shown;
    uniqueAccessKeys(always, shown);
    const QList<QList<QWidget *>> pages = {
        {lblTitle, lblUPC, lblYearReleased, lblStudio, cmdEditStudio, lblGenre, cmdEditGenre, lblPresentation,
         cmdEditPresentation, lblMovieType, cmdEditMovieType, lblFormat, cmdEditFormat, lblOwner, cmdEditOwner, lblRating,
         cmdEditRating, lblLayers, cmdEditLayers, lblSides, cmdEditSides, lblEncoding, cmdEditEncoding, lblSounds,
         cmdEditSounds, lblHours, lblMinutes, lblRunningTime, lblLanguage, cmdEditLanguage, lblEdition, cmdEditEdition,
         chkColor, chkSubTitles, chkCloseCaptioning, lblStatus, lblPlot},
        {lblActorName, lblCharacterName, cmdDelete, cmdEdit, cmdAdd},
        {lblName, lblJobFunction, cmdDeleteDirProdWrit, cmdEditDirProdWrit, cmdAddDirProdWrit},
        {lblPurchaseDate, lblPurchasePrice, lblPurchaseCondition, lblReplacementCost, lblYourRating, lblWebsite,
         cmdGotoWebsite, lblFrontCover, cmdBrowseFC, lblBackCover, cmdBrowseBC, lblAdditionalInfo},
    };
    for (const QList<QWidget *> &page : pages) {
        QVector<CaptionSlot> captionSlots;
        for (QWidget *w : page)
            captionSlots << slot(w);
        QSet<QChar> used = shown;
        uniqueAccessKeys(captionSlots, used);
    }
}

void frmAddMovie::applyRights()
{
    // List editing and cover pictures need the level that may change the defaults. The
    // cast and crew Edit buttons share the prefix; a click on an entry enables them again.
    const bool allowed = G().PermissionLevel >= kLevelUpdateDefaults;
    for (QPushButton *b : findChildren<QPushButton *>()) {
        const QString n = b->objectName();
        if (n.startsWith(QLatin1String("cmdBrowse")) || n.startsWith(QLatin1String("cmdEdit")))
            b->setEnabled(allowed && n != QLatin1String("cmdEdit") && n != QLatin1String("cmdEditDirProdWrit"));
    }
}

void frmAddMovie::setEditMode(bool on)
{
    m_editMode = on;
    cmdStore->setText(on ? kStoreEdited : kStoreEntry);
}

void frmAddMovie::blankControls()
{
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        // A combo's own line edit is not one of the window's boxes.
        if (!qobject_cast<QComboBox *>(e->parentWidget()))
            e->clear();
    }
    txtPlot->clear();
    txtAdditionalInfo->clear();
    for (QComboBox *c : findChildren<QComboBox *>())
        c->setCurrentIndex(c == cboStatus ? kStatusInLibrary : (c->count() > 0 ? 0 : -1));
    lv->clear();
    lvDirProdWrit->clear();
    clearCastEdit();
    clearCrewEdit();
    for (QPushButton *b : {cmdAdd, cmdEdit, cmdDelete, cmdAddDirProdWrit, cmdEditDirProdWrit, cmdDeleteDirProdWrit})
        b->setEnabled(false);
}

void frmAddMovie::InitForm()
{
    RefreshCombos();
    cboStatus->clear();
    for (const char *s : kStatusNames)
        cboStatus->addItem(QLatin1String(s));
    cboStatus->setCurrentIndex(kStatusInLibrary);
    txtYearReleased->setText(currentYear());
    for (QLineEdit *e : {txtHours, txtMinutes, txtYearReleased, txtUPC})
        SetNumberStyle(e, true);
    txtHours->setText(QStringLiteral("0"));
    txtMinutes->setText(QStringLiteral("00"));
    txtMinutes_Validate();
    ResetJobs();
    ts->setCurrentIndex(0);
    // The title may already have been empty, so its change handling would not run.
    txtTitle_Change();
}

void frmAddMovie::ClearForm()
{
    blankControls();
    RefreshCombos();
    txtYearReleased->setText(currentYear());
    ts->setCurrentIndex(0);
    txtTitle_Change();
}

void frmAddMovie::SetFieldLengths()
{
    const auto size = [](const char *table, const char *column) {
        return TextColumnSize(QLatin1String(table), QLatin1String(column));
    };
    const std::pair<QLineEdit *, int> limits[] = {
        {txtTitle, size("Vondrel", "Title")},
        {txtUPC, size("Vondrel", "UPC")},
        {txtActorName, size("ActorCharacterList", "ActorName")},
        {txtCharacterPlayed, size("ActorCharacterList", "CharacterName")},
        {txtName, size("PeopleList", "Name")},
        {txtPurchaseCondition, size("Vondrel", "PurchaseCondition")},
        {txtYourRating, size("Vondrel", "YourRating")},
        {txtWebsite, size("Vondrel", "Website")},
        {txtFrontCover, size("Vondrel", "FrontCoverID")},
        {txtBackCover, size("Vondrel", "BackCoverID")},
    };
    for (const auto &[box, n] : limits)
        if (n > 0)
            box->setMaxLength(n);
    const int plot = size("Vondrel", "Plot");
    limitPlainText(txtPlot, plot > 0 && plot < 32768 ? plot : 32768);
}

// --- lookup lists --------------------------------------------------------------------------

void frmAddMovie::RefreshCombos(bool keepChoices)
{
    for (const LookupCombo &c : lookupCombos()) {
        const QString keep = keepChoices ? c.combo->currentText() : QString();
        if (c.combo == cboEncoding)
            fillEncoding(keep);
        else
            FillComboBox(c.combo, QLatin1String(c.table), keep);
    }
}

void frmAddMovie::FillComboBox(QComboBox *combo, const QString &table, const QString &keep)
{
    QSignalBlocker block(combo);
    combo->clear();
    const auto read = catalog::ReadLookupList(G().CatalogConnectString, table);
    if (!read.ok()) {
        RecordLog(kFormName, QStringLiteral("FillComboBox"), read.error, 1);
        MessageBox::show(QStringLiteral("Error: ") + read.error, QStringLiteral("Vondrel - Error"), MsgIcon::Exclamation,
                         MsgButtons::Ok, this);
        return;
    }
    QString defaultText;
    for (const catalog::LookupEntry &e : read.value) {
        combo->addItem(e.Value);
        // The genre list always starts on its first genre.
        if (e.IsDefault && combo != cboGenre) {
            defaultText = e.Value;
            if (combo == cboRating)
                DefaultRating = e.Value;
        }
    }
    selectAfterFill(combo, keep, defaultText);
}

void frmAddMovie::fillEncoding(const QString &keep)
{
    QSignalBlocker block(cboEncoding);
    cboEncoding->clear();
    const auto read = catalog::ReadLookupList(G().CatalogConnectString, QStringLiteral("EncodingCountryList"));
    if (!read.ok()) {
        RecordLog(kFormName, QStringLiteral("RefreshCombos"), read.error, 1);
        return;
    }
    QString defaultText;
    for (const catalog::LookupEntry &e : read.value) {
        const QString item = e.Detail + QLatin1Char('-') + e.Value;
        if (e.IsDefault)
            defaultText = item;
        cboEncoding->addItem(item);
    }
    selectAfterFill(cboEncoding, keep, defaultText);
}

void frmAddMovie::SelectComboItem(QComboBox *combo, const QString &text)
{
    const int i = editor::FindComboItem(comboItems(combo), text);
    if (i >= 0)
        combo->setCurrentIndex(i);
}

void frmAddMovie::AddIfNotExist(QComboBox *combo, const QString &value, const QString &table)
{
    if (value.isEmpty())
        return;
    SelectComboItem(combo, value);
    const QString shown = combo->currentText();
    if (shown.compare(value, Qt::CaseInsensitive) == 0 || shown.contains(value, Qt::CaseInsensitive))
        return;
    const QString error = catalog::AddLookupEntry(G().CatalogConnectString, table, value);
    if (!error.isEmpty()) {
        RecordLog(kFormName, QStringLiteral("AddIfNotExist"), error, 1);
        return;
    }
    combo->addItem(value);
    combo->setCurrentIndex(combo->count() - 1);
}

void frmAddMovie::AI_Rating()
{
    if (cboRating->count() == 0)
        return;
    const std::optional<QString> rating = editor::GuessRating(cboMovieType->currentText(), cboGenre->currentText(),
                                                             cboStudio->currentText(), cboRating->currentText(),
                                                             DefaultRating);
    if (rating)
        SelectComboItem(cboRating, *rating);
}

// --- field rules ---------------------------------------------------------------------------

void frmAddMovie::txtTitle_Change()
{
    cmdStore->setEnabled(!txtTitle->text().trimmed().isEmpty());
    updateLookupButtons();
}

void frmAddMovie::txtUPC_Change()
{
    updateLookupButtons();
}

void frmAddMovie::updateLookupButtons()
{
    const bool something = !txtTitle->text().isEmpty() || !txtUPC->text().isEmpty();
    const bool reference = QFileInfo::exists(QDir(G().AppFolder).filePath(QStringLiteral("lvndb.mdb")));
    cmdSearchLocal->setEnabled(something && reference);
    cmdSearchOnline->setEnabled(something);
}

void frmAddMovie::txtTitle_Validate()
{
    const QString typed = txtTitle->text();
    if (typed.trimmed() == LoadedTitle)
        return;
    const QString proposal = FormatTitle(typed);
    if (proposal == typed)
        return;
    if (MessageBox::show(nameQuestion(proposal, "title"), QStringLiteral("Vondrel - Title Change"), MsgIcon::Information,
                         MsgButtons::YesNo, this) == MsgAnswer::Yes)
        txtTitle->setText(proposal);
}

bool frmAddMovie::txtYearReleased_Validate()
{
    const std::optional<QString> year = editor::NormalizeYear(txtYearReleased->text());
    if (!year) {
        txtYearReleased->setText(currentYear());
        return true;
    }
    txtYearReleased->setText(*year);
    QString question, fallback;
    if (*year < QLatin1String("1900")) {
        question = QStringLiteral("You entered a year less than 1900... are you sure?");
        fallback = QStringLiteral("1900");
    } else if (*year > currentYear()) {
        question = QStringLiteral("You entered a year in the future... are you sure?");
        fallback = currentYear();
    } else {
        return true;
    }
    platform::MsgRequest r;
    r.title = QStringLiteral("Vondrel - Confirm Date");
    r.text = question;
    r.icon = MsgIcon::Information;
    r.buttons = MsgButtons::YesNo;
    r.defaultButton = 1;
    if (MessageBox::show(r, this) == MsgAnswer::Yes)
        return true;
    txtYearReleased->setText(fallback);
    txtYearReleased->selectAll();
    return false;
}

void frmAddMovie::txtHours_LostFocus()
{
    const editor::RunningTimeParts p = editor::ComposeRunningTime(txtHours->text(), txtMinutes->text());
    if (txtHours->text().trimmed().isEmpty() || txtHours->text() != p.Hours)
        txtHours->setText(p.Hours);
    txtRunningTime->setText(p.Text);
}

void frmAddMovie::txtMinutes_Validate()
{
    const editor::RunningTimeParts p = editor::ComposeRunningTime(txtHours->text(), txtMinutes->text());
    txtHours->setText(p.Hours);
    txtMinutes->setText(p.Minutes);
    txtRunningTime->setText(p.Text);
}

QWidget *frmAddMovie::firstOnPage() const
{
    const int page = ts->currentIndex();
    if (page < 0 || page >= m_pageOrders.size())
        return nullptr;
    for (QWidget *w : m_pageOrders.at(page))
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

bool frmAddMovie::focusNextPrevChild(bool next)
{
    // The chain is circular over the page on show: Cancel -> its first control and back.
    QWidget *first = firstOnPage();
    QWidget *now = focusWidget();
    if (next && now == cmdCancel && first) {
        first->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (!next && first && now == first) {
        cmdCancel->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

bool frmAddMovie::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress && (watched == cmdStore || watched == cmdCancel)) {
        // The press itself acts; the button never goes down, so no click follows it.
        if (static_cast<QWidget *>(watched)->isEnabled()) {
            if (watched == cmdStore)
                cmdStore_Press();
            else
                closeForm();
        }
        return true;
    }
    if (e->type() == QEvent::MouseButtonDblClick && (watched == cmdStore || watched == cmdCancel))
        return true;
    if (e->type() == QEvent::KeyPress && watched == cboJobFunction) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !cboJobFunction->view()->isVisible()) {
            if (cmdAddDirProdWrit->isEnabled())
                cmdAddDirProdWrit_Click();
            return true;
        }
    }
    if (e->type() == QEvent::MouseButtonPress) {
        if (auto *l = qobject_cast<QLabel *>(watched)) {
            // Label shortcuts: a click gives the focus to the label's box.
            QWidget *box = l == lblRunningTime ? txtHours : l->buddy();
            if (box && box->isEnabled() && box->isVisible())
                box->setFocus(Qt::MouseFocusReason);
            return false;
        }
    }
    if (e->type() == QEvent::FocusIn && (watched == txtHours || watched == txtMinutes)) {
        auto *box = static_cast<QLineEdit *>(watched);
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
        return false;
    }
    // Nothing is checked on the way out of the window.
    if (e->type() == QEvent::FocusOut && !m_validating && !m_closing) {
        const auto reason = static_cast<QFocusEvent *>(e)->reason();
        // Leaving the window (a message box, another program) is no leaving of the box.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        if (!leaveField(watched))
            QTimer::singleShot(0, txtYearReleased, [box = txtYearReleased] {
                box->setFocus();
                box->selectAll();
            });
    }
    return QWidget::eventFilter(watched, e);
}

bool frmAddMovie::leaveField(QObject *box)
{
    if (m_validating)
        return true;
    m_validating = true;
    bool leave = true;
    if (box == txtTitle)
        txtTitle_Validate();
    else if (box == txtYearReleased)
        leave = txtYearReleased_Validate();
    else if (box == txtHours)
        txtHours_LostFocus();
    else if (box == txtMinutes)
        txtMinutes_Validate();
    m_validating = false;
    return leave;
}

// --- cast and crew -------------------------------------------------------------------------

void frmAddMovie::appendEntry(QTreeWidget *list, const QString &text, const QString &sub)
{
    auto *item = new QTreeWidgetItem(list);
    item->setText(0, text);
    item->setText(1, sub);
}

QString frmAddMovie::proposeName(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    const QString proposal = ProperCase(trimmed);
    if (proposal == trimmed)
        return trimmed;
    return MessageBox::show(nameQuestion(proposal, "name"), QStringLiteral("Vondrel - Confirm Name"),
                            MsgIcon::Information, MsgButtons::YesNo, this) == MsgAnswer::Yes
               ? proposal
               : trimmed;
}

void frmAddMovie::setCastUpdate(bool on)
{
    m_castUpdate = on;
    cmdEdit->setText(ButtonCaption(on ? 8 : 4));
    if (!on)
        m_castUnderEdit = nullptr;
}

void frmAddMovie::setCrewUpdate(bool on)
{
    m_crewUpdate = on;
    cmdEditDirProdWrit->setText(ButtonCaption(on ? 8 : 4));
    if (!on)
        m_crewUnderEdit = nullptr;
}

void frmAddMovie::clearCastEdit()
{
    setCastUpdate(false);
}

void frmAddMovie::clearCrewEdit()
{
    setCrewUpdate(false);
}

void frmAddMovie::cmdAdd_Click()
{
    const QString name = proposeName(txtActorName->text());
    appendEntry(lv, name, txtCharacterPlayed->text().trimmed());
    txtActorName->clear();
    txtCharacterPlayed->clear();
    cmdDelete->setEnabled(false);
    setCastUpdate(false);
    cmdEdit->setEnabled(false);
    txtActorName->setFocus();
}

void frmAddMovie::cmdAddDirProdWrit_Click()
{
    const QString name = proposeName(txtName->text());
    appendEntry(lvDirProdWrit, name, cboJobFunction->currentText().trimmed());
    txtName->clear();
    if (cboJobFunction->count() > 0)
        cboJobFunction->setCurrentIndex(0);
    txtName->setFocus();
    setCrewUpdate(false);
    cmdEditDirProdWrit->setEnabled(false);
    cmdDeleteDirProdWrit->setEnabled(false);
}

void frmAddMovie::cmdEdit_Click()
{
    if (lv->topLevelItemCount() == 0) {
        cmdDelete->setEnabled(false);
        return;
    }
    if (!m_castUpdate) {
        QTreeWidgetItem *item = lv->currentItem();
        if (item && item->isSelected()) {
            m_castUnderEdit = item;
            txtActorName->setText(item->text(0));
            txtCharacterPlayed->setText(item->text(1));
            setCastUpdate(true);
            m_castUnderEdit = item;
        }
    } else {
        if (m_castUnderEdit && lv->indexOfTopLevelItem(m_castUnderEdit) >= 0) {
            m_castUnderEdit->setText(0, txtActorName->text().trimmed());
            m_castUnderEdit->setText(1, txtCharacterPlayed->text().trimmed());
        }
        txtActorName->clear();
        txtCharacterPlayed->clear();
        setCastUpdate(false);
        cmdEdit->setEnabled(false);
    }
    cmdDelete->setEnabled(false);
}

void frmAddMovie::cmdEditDirProdWrit_Click()
{
    if (lvDirProdWrit->topLevelItemCount() == 0) {
        cmdDeleteDirProdWrit->setEnabled(false);
        return;
    }
    if (!m_crewUpdate) {
        QTreeWidgetItem *item = lvDirProdWrit->currentItem();
        if (item && item->isSelected()) {
            txtName->setText(item->text(0));
            const int i = exactIndex(cboJobFunction, item->text(1));
            if (i >= 0)
                cboJobFunction->setCurrentIndex(i);
            setCrewUpdate(true);
            m_crewUnderEdit = item;
        }
    } else {
        if (m_crewUnderEdit && lvDirProdWrit->indexOfTopLevelItem(m_crewUnderEdit) >= 0) {
            m_crewUnderEdit->setText(0, txtName->text().trimmed());
            m_crewUnderEdit->setText(1, cboJobFunction->currentText().trimmed());
        }
        txtName->clear();
        const int writer = exactIndex(cboJobFunction, QStringLiteral("Writer"));
        if (writer >= 0)
            cboJobFunction->setCurrentIndex(writer);
        setCrewUpdate(false);
        cmdEditDirProdWrit->setEnabled(false);
    }
    cmdDeleteDirProdWrit->setEnabled(false);
}

void frmAddMovie::cmdDelete_Click()
{
    QTreeWidgetItem *item = lv->currentItem();
    if (!item || !item->isSelected() || item->text(0).isEmpty()) {
        cmdDelete->setEnabled(false);
        return;
    }
    if (item == m_castUnderEdit)
        setCastUpdate(false);
    delete item;
}

void frmAddMovie::cmdDeleteDirProdWrit_Click()
{
    QTreeWidgetItem *item = lvDirProdWrit->currentItem();
    if (!item || !item->isSelected() || item->text(0).isEmpty()) {
        cmdDeleteDirProdWrit->setEnabled(false);
        return;
    }
    if (item == m_crewUnderEdit)
        setCrewUpdate(false);
    delete item;
    RefreshJobs();
}

void frmAddMovie::lv_Click()
{
    const auto selected = lv->selectedItems();
    if (lv->topLevelItemCount() == 0 || selected.isEmpty())
        return;
    const bool named = !selected.first()->text(0).isEmpty();
    cmdEdit->setEnabled(named);
    cmdDelete->setEnabled(named);
}

void frmAddMovie::lvDirProdWrit_Click()
{
    const auto selected = lvDirProdWrit->selectedItems();
    if (lvDirProdWrit->topLevelItemCount() == 0 || selected.isEmpty())
        return;
    const bool named = !selected.first()->text(0).isEmpty();
    cmdEditDirProdWrit->setEnabled(named);
    cmdDeleteDirProdWrit->setEnabled(named);
}

void frmAddMovie::ResetJobs()
{
    QSignalBlocker block(cboJobFunction);
    const auto read = catalog::ReadLookupList(G().CatalogConnectString, QStringLiteral("PeoplePositionList"));
    cboJobFunction->clear();
    if (!read.ok()) {
        RecordLog(kFormName, QStringLiteral("ResetJobs"), read.error, 1);
        return;
    }
    for (const catalog::LookupEntry &e : read.value)
        cboJobFunction->addItem(e.Value);
    if (cboJobFunction->count() > 0)
        cboJobFunction->setCurrentIndex(0);
}

void frmAddMovie::RefreshJobs()
{
    ResetJobs();
    if (cboJobFunction->count() > 0) {
        cboJobFunction->setCurrentIndex(0);
        return;
    }
    cboJobFunction->setEnabled(false);
    txtName->setEnabled(false);
}

// --- load and store ------------------------------------------------------------------------

void frmAddMovie::reportLoadError(const QString &text)
{
    RecordLog(kFormName, QStringLiteral("LoadEntriesFromDB"), text, 1);
    MessageBox::show(QStringLiteral("Error: ") + text + QStringLiteral(" has been logged."),
                     QStringLiteral("Vondrel - Error"), MsgIcon::Exclamation, MsgButtons::Ok, this);
}

void frmAddMovie::LoadEntriesFromDB(const QString &Title, qint32 ID)
{
    cmdBorrowed->hide();
    setWindowTitle(FormCaption(3));
    // Until the movie is found the hand-back has nothing to carry: never the last movie's title.
    m_storedTitle.clear();
    m_storedStatus.reset();
    const auto read = catalog::LoadMovie(G().CatalogConnectString, ID);
    if (!read.ok()) {
        reportLoadError(read.error);
        return;
    }
    if (!read.value) {
        const MsgAnswer a = MessageBox::show(QStringLiteral("Couldn't find the title... Close the form?"),
                                             QStringLiteral("Vondrel - Can't edit"), MsgIcon::Information,
                                             MsgButtons::YesNo, this);
        Q_UNUSED(Title);
        if (a == MsgAnswer::Yes)
            closeForm();
        else
            setEditMode(false);
        return;
    }
    // A movie loaded into a busy editor replaces its cast and crew.
    lv->clear();
    lvDirProdWrit->clear();
    clearCastEdit();
    clearCrewEdit();
    for (QPushButton *b : {cmdEdit, cmdDelete, cmdEditDirProdWrit, cmdDeleteDirProdWrit})
        b->setEnabled(false);

    const MovieRecord &m = *read.value;
    m_movieID = m.ID;
    setEditMode(true);
    QStringList errors;
    showRecord(m, errors);
    m_storedTitle = m.Title.value_or(QString());
    m_storedStatus = m.Status;
    for (const QString &e : errors)
        reportLoadError(e);
}

void frmAddMovie::showRecord(const MovieRecord &m, QStringList &errors)
{
    const auto text = [](const std::optional<QString> &v) { return v.value_or(QString()); };
    txtTitle->setText(text(m.Title).trimmed());
    LoadedTitle = txtTitle->text().trimmed();
    txtYearReleased->setText(m.YearReleased ? QString::number(*m.YearReleased) : QString());
    SelectComboItem(cboStudio, text(m.Studio));
    SelectComboItem(cboGenre, text(m.Genre));
    SelectComboItem(cboPresentation, text(m.Presentation));
    SelectComboItem(cboMovieType, text(m.MovieType));
    SelectComboItem(cboFormat, text(m.Format));
    SelectComboItem(cboOwner, text(m.Owner));
    SelectComboItem(cboRating, text(m.Rating));
    SelectComboItem(cboSounds, text(m.SoundCert));
    txtRunningTime->setText(text(m.RunningTime));
    txtHours->clear();
    txtMinutes->clear();
    if (!text(m.RunningTime).isEmpty()) {
        if (const auto rt = editor::ParseRunningTime(*m.RunningTime)) {
            txtHours->setText(rt->Hours);
            txtMinutes->setText(plainNumber(rt->Minutes));
            txtRunningTime->setText(rt->Text);
        } else {
            errors << QStringLiteral("The running time \"%1\" is not hours and minutes.").arg(*m.RunningTime);
        }
    }
    // These two take the stored text itself.
    for (const auto &[combo, value, what] : {std::tuple{cboLanguage, m.Language, "language"},
                                             std::tuple{cboEdition, m.Edition, "edition"}}) {
        if (text(value).isEmpty())
            continue;
        const int i = exactIndex(combo, *value);
        if (i >= 0)
            combo->setCurrentIndex(i);
        else
            errors << QStringLiteral("The %1 \"%2\" is not in its list.").arg(QLatin1String(what), *value);
    }
    SelectComboItem(cboEncoding, m.Region ? QString::number(*m.Region) : QString());
    SelectComboItem(cboLayers, text(m.Layer));
    SelectComboItem(cboSides, text(m.Side));
    chkColor->setChecked(m.Color);
    chkCloseCaptioning->setChecked(m.CloseCaptioning);
    chkSubTitles->setChecked(m.SubTitles);
    txtUPC->setText(text(m.UPC));
    txtPlot->setPlainText(text(m.Plot));
    int position = kStatusInLibrary;
    if (m.Status) {
        const qint32 code = static_cast<qint32>(*m.Status);
        if (catalog::IsKnownStatus(code))
            position = code + 2;
        else
            errors << QStringLiteral("The status %1 is not a known status.").arg(code);
    }
    cboStatus->setCurrentIndex(position);
    WasBorrowed = position == kStatusBorrowed;
    txtPurchaseDate->setText(m.PurchaseDate ? editor::FormatDate(*m.PurchaseDate) : QString());
    txtPurchasePrice->setText(editor::FormatMoney(m.PurchasePrice));
    txtPurchaseCondition->setText(text(m.PurchaseCondition));
    txtReplacementCost->setText(editor::FormatMoney(m.ReplacementCost));
    txtYourRating->setText(text(m.YourRating));
    txtWebsite->setText(text(m.Website));
    txtAdditionalInfo->setPlainText(text(m.AdditionalInfo));
    txtFrontCover->setText(text(m.FrontCoverID));
    txtBackCover->setText(text(m.BackCoverID));
    m_loadedFrontCover = txtFrontCover->text();
    m_loadedBackCover = txtBackCover->text();
    for (const catalog::CastEntry &c : m.Cast)
        if (!c.Actor.isEmpty())
            appendEntry(lv, c.Actor, c.Character);
    for (const catalog::CrewEntry &c : m.Crew)
        if (!c.Name.isEmpty())
            appendEntry(lvDirProdWrit, c.Name, c.Position);
}

MovieRecord frmAddMovie::recordFromForm() const
{
    MovieRecord m;
    m.ID = m_editMode ? m_movieID : 0;
    m.Owner = comboValue(cboOwner);
    m.Title = txtTitle->text();
    const QString year = txtYearReleased->text().trimmed();
    bool yearOk = false;
    const int y = year.toInt(&yearOk);
    if (year.isEmpty())
        m.YearReleased = 0;
    else if (yearOk)
        m.YearReleased = y;
    m.Genre = comboValue(cboGenre);
    m.Presentation = comboValue(cboPresentation);
    m.MovieType = comboValue(cboMovieType);
    m.Studio = comboValue(cboStudio);
    m.SoundCert = comboValue(cboSounds);
    m.Format = comboValue(cboFormat);
    m.Rating = comboValue(cboRating);
    m.Edition = comboValue(cboEdition);
    m.Language = comboValue(cboLanguage);
    m.RunningTime = editor::ComposeRunningTime(txtHours->text(), txtMinutes->text()).Text;
    const QString region = cboEncoding->currentText().left(1);
    bool regionOk = false;
    const int r = region.toInt(&regionOk);
    if (regionOk)
        m.Region = r;
    m.Layer = comboValue(cboLayers);
    m.Side = comboValue(cboSides);
    m.Color = chkColor->isChecked();
    m.CloseCaptioning = chkCloseCaptioning->isChecked();
    m.SubTitles = chkSubTitles->isChecked();
    m.UPC = txtUPC->text().trimmed();
    m.Plot = txtPlot->toPlainText().trimmed();
    m.PurchaseDate = editor::ParseDate(txtPurchaseDate->text());
    m.PurchasePrice = editor::ParseMoney(txtPurchasePrice->text());
    m.ReplacementCost = editor::ParseMoney(txtReplacementCost->text());
    m.PurchaseCondition = txtPurchaseCondition->text();
    m.YourRating = txtYourRating->text();
    m.Website = txtWebsite->text();
    m.AdditionalInfo = txtAdditionalInfo->toPlainText();
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = lv->topLevelItem(i);
        if (!it->text(0).isEmpty())
            m.Cast << catalog::CastEntry{it->text(0), it->text(1)};
    }
    for (int i = 0; i < lvDirProdWrit->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = lvDirProdWrit->topLevelItem(i);
        m.Crew << catalog::CrewEntry{it->text(0), it->text(1)};
    }
    return m;
}

QString frmAddMovie::picturesFolder()
{
    return QDir(G().AppFolder).filePath(QStringLiteral("pictures"));
}

bool frmAddMovie::stageCover(QLineEdit *box, bool front, StagedCover &out)
{
    out = StagedCover{};
    const QString source = box->text().trimmed();
    const QString loaded = front ? m_loadedFrontCover : m_loadedBackCover;
    // An unchanged cover of an edited movie keeps its column and its file.
    if (m_editMode && source == loaded.trimmed())
        return true;
    out.write = true;
    if (source.isEmpty())
        return true;  // the column becomes the empty text; the old file stays
    out.source = source;
    const auto refuse = [&](const QString &why) {
        RecordLog(kFormName, QStringLiteral("StoreUpdateMovie"), why, 1);
        MessageBox::show(QStringLiteral("The cover picture \"%1\" cannot be used: %2\n\nNothing was stored; choose "
                                        "another picture or empty the box, then store again.")
                             .arg(source, why),
                         QStringLiteral("Vondrel - Cover"), MsgIcon::Exclamation, MsgButtons::Ok, this);
        return false;
    };
    // Only a regular file, judged on the open file, opened without waiting on a pipe or a device.
    QByteArray bytes;
    QString why;
    platform::ReadLimits limits;
    limits.maxBytes = kMaxCoverBytes;
    if (platform::readRegularFile(source, limits, &bytes, &why) != platform::ReadResult::Ok)
        return refuse(why);
    // Written under a name of its own; it takes the cover's name once the row has its ID.
    const QString folder = picturesFolder();
    QDir().mkpath(folder);
    const QString suffix = QFileInfo(source).suffix();
    QTemporaryFile staged(QDir(folder).filePath(QStringLiteral("new_cover_XXXXXX") +
                                                (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix)));
    staged.setAutoRemove(false);
    if (!staged.open())
        return refuse(QStringLiteral("the folder \"%1\" cannot be written: %2").arg(folder, staged.errorString()));
    out.staged = staged.fileName();
    if (staged.write(bytes) != bytes.size() || !staged.flush()) {
        const QString error = staged.errorString();
        staged.close();
        QFile::remove(out.staged);
        out.staged.clear();
        return refuse(QStringLiteral("it cannot be copied into \"%1\": %2").arg(folder, error));
    }
    staged.close();
    return true;
}

std::optional<QString> frmAddMovie::placeCover(StagedCover &cover, bool front, qint32 id, const std::optional<QString> &stored)
{
    if (!cover.write)
        return std::nullopt;
    cover.old = stored.value_or(QString());
    if (cover.staged.isEmpty())
        return QStringLiteral("");
    // The old picture keeps its file until the row is committed, so a new picture with the
    // same name takes the next free one.
    const QDir folder(picturesFolder());
    for (int variant = 0; variant < 1000; ++variant) {
        const QString target = folder.filePath(editor::CoverFileName(id, front, cover.source, variant));
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        if (!QFile::rename(cover.staged, target))
            break;
        cover.staged.clear();
        cover.placed = target;
        return target;
    }
    throw std::runtime_error(QStringLiteral("The cover picture \"%1\" could not be placed in \"%2\".")
                                 .arg(cover.source, folder.path())
                                 .toStdString());
}

void frmAddMovie::settleCovers(StagedCover *covers, bool stored)
{
    const QString folder = QFileInfo(picturesFolder()).canonicalFilePath();
    for (int i = 0; i < 2; ++i) {
        StagedCover &c = covers[i];
        if (!c.staged.isEmpty())
            QFile::remove(c.staged);
        if (!stored) {
            // The row still names the old picture: the new one is unused.
            if (!c.placed.isEmpty())
                QFile::remove(c.placed);
            continue;
        }
        // Replaced: the old copy in the picture folder goes, never a file of the user's elsewhere.
        if (c.placed.isEmpty() || c.old.trimmed().isEmpty())
            continue;
        const QFileInfo old(c.old.trimmed());
        if (old.exists() && !editor::SameFile(old.filePath(), c.placed) && !folder.isEmpty() &&
            QFileInfo(old.absolutePath()).canonicalFilePath() == folder && old.fileName().startsWith(QLatin1String("tid")))
            QFile::remove(old.filePath());
    }
}

void frmAddMovie::cmdStore_Press()
{
    // Store takes no focus: the box still being typed in (title, year, hours) is checked as
    // part of the store. A year answered No keeps the focus there and stores nothing.
    if (QWidget *box = focusWidget(); box && !leaveField(box)) {
        txtYearReleased->setFocus();
        txtYearReleased->selectAll();
        return;
    }
    StoreUpdateMovie();
}

bool frmAddMovie::crewPositionsListed()
{
    if (lvDirProdWrit->topLevelItemCount() == 0)
        return true;
    // Judged on the list as the catalogue holds it now.
    const QString chosen = cboJobFunction->currentText();
    ResetJobs();
    if (const int k = exactIndex(cboJobFunction, chosen); k >= 0)
        cboJobFunction->setCurrentIndex(k);
    for (int i = 0; i < lvDirProdWrit->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = lvDirProdWrit->topLevelItem(i);
        const QString position = it->text(1).trimmed();
        if (position.isEmpty()) {
            const QString how = cboJobFunction->count() > 0
                                    ? QStringLiteral("Give it one with Edit on the Off Camera People page, or delete it")
                                    : QStringLiteral("The list of job functions is empty, so delete the entry");
            MessageBox::show(QStringLiteral("The crew entry \"%1\" has no job function. %2, and store again.")
                                 .arg(it->text(0), how),
                             QStringLiteral("Vondrel - Job Function"), MsgIcon::Exclamation, MsgButtons::Ok, this);
            return false;
        }
        // A position the list lacks is added to it, as a looked-up crew's position is.
        QString listed;
        addPosition(position, listed);
        if (listed.isEmpty()) {
            MessageBox::show(QStringLiteral("The job function \"%1\" of \"%2\" is not in the list of job functions "
                                            "and could not be added to it. The movie was not stored.")
                                 .arg(position, it->text(0)),
                             QStringLiteral("Vondrel - Job Function"), MsgIcon::Exclamation, MsgButtons::Ok, this);
            return false;
        }
        it->setText(1, listed);
    }
    return true;
}

void frmAddMovie::StoreUpdateMovie()
{
    if (txtTitle->text().trimmed().isEmpty())
        return;
    // Every crew entry needs a listed position; refused here, nothing of the form is lost.
    if (!crewPositionsListed())
        return;
    // The pictures are copied before the catalogue is written to: a slow or refused source
    // never holds the catalogue's write lock, and a refused one stores nothing.
    StagedCover covers[2];
    if (!stageCover(txtFrontCover, true, covers[0]))
        return;
    if (!stageCover(txtBackCover, false, covers[1])) {
        settleCovers(covers, false);
        return;
    }
    cmdStore->setEnabled(false);
    Working(true);
    // The running time shown is the one stored.
    txtMinutes_Validate();
    const bool editMode = m_editMode;
    const int position = cboStatus->currentIndex();
    editor::StatusDecision decision;
    catalog::StoreSteps steps;
    steps.beforeWrite = [&](const catalog::StoredColumns &stored, MovieRecord &m) {
        decision = editor::DecideStatus(editMode, position, WasBorrowed, stored.Status);
        m.Status = decision.Write;
    };
    steps.covers = [&](qint32 id, const catalog::StoredColumns &stored, std::optional<QString> &front,
                       std::optional<QString> &back) {
        front = placeCover(covers[0], true, id, stored.FrontCoverID);
        back = placeCover(covers[1], false, id, stored.BackCoverID);
    };
    const auto result = catalog::StoreMovieWithSteps(G().CatalogConnectString, recordFromForm(), steps);
    settleCovers(covers, result.ok());
    if (!result.ok()) {
        // Nothing was stored: the form keeps its mode and everything typed.
        RecordLog(kFormName, QStringLiteral("StoreUpdateMovie"), result.error, 1);
        Working(false);
        MessageBox::show(QStringLiteral("Error: ") + result.error + QStringLiteral(" has been logged."),
                         QStringLiteral("Vondrel - Error"), MsgIcon::Exclamation, MsgButtons::Ok, this);
        cmdStore->setEnabled(true);
        return;
    }
    m_movieID = result.value.ID;
    // The hand-back belongs to the edited movie; a new movie stored meanwhile is not it.
    if (editMode) {
        m_storedTitle = result.value.Title.value_or(QString());
        m_storedStatus = result.value.Status;
    }
    if (!editMode && position == kStatusBorrowed)
        WasBorrowed = false;
    cmdStore->setEnabled(false);

    // The loan desk takes over a loan or a return; never while the program shuts down.
    if ((decision.CheckOut || decision.CheckIn) && G().ProgramStatus < peClosing) {
        // The loan desk's own preset: it chooses the movie by its ID.
        const QString title = txtTitle->text();
        LoanDeskPreset preset = decision.CheckOut ? CheckOutPreset(Key, result.value.ID, title)
                                                  : CheckInPreset(Key, result.value.ID, title);
        preset.reloadMovie = ReloadTreeViewOnExit;
        loanDesk(preset);
    }
    if (editMode) {
        closeForm();
    } else {
        ClearForm();
        txtTitle->setFocus();  // ready for the next movie
    }
    Working(false);
    MovieCounts();
}

// --- covers, web links, lookups ------------------------------------------------------------

QString frmAddMovie::GetPicturesFolder()
{
    // Only a folder that exists; none is the dialog's own default.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void frmAddMovie::BrowseForImage(QLineEdit *box)
{
    const QString path = chooseImageFile(this, LastPictureFolder);
    if (!path.isEmpty())
        box->setText(QDir::toNativeSeparators(path));
    LastPictureFolder = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

void frmAddMovie::cmdGotoWebsite_Click()
{
    openWebPage(txtWebsite->text().trimmed());
}

void frmAddMovie::cmdIMDb_Press()
{
    const QString title = txtTitle->text().trimmed();
    MovieSiteQuery q{title, title.isEmpty() ? kMovieSiteHomePage : kMovieSiteTitleSearch};
    openMovieSite(q);
}

void frmAddMovie::cmdSearchLocal_Press()
{
    runLookup(false);
}

void frmAddMovie::cmdSearchOnline_Press()
{
    runLookup(true);
}

void frmAddMovie::runLookup(bool online)
{
    // A second lookup while one runs (its choice window is open) does nothing.
    if (m_lookupRunning)
        return;
    m_lookupRunning = true;
    const QString procedure = online ? QStringLiteral("cmdSearchOnline") : QStringLiteral("cmdSearchLocal");
    try {
        if (online)
            uploadMovies();
        const QString title = txtTitle->text().trimmed();
        const QString upc = txtUPC->text().trimmed();
        if (!title.isEmpty() || !upc.isEmpty()) {
            LookupResult = online ? retrieveData(title, upc) : searchLocal(title, upc);
            SetFormResults();
        }
    } catch (const std::exception &e) {
        RecordLog(kFormName, procedure, QString::fromLocal8Bit(e.what()), 1);
    }
    m_lookupRunning = false;
}

void frmAddMovie::addPosition(const QString &position, QString &listed)
{
    const int i = exactIndex(cboJobFunction, position);
    if (i >= 0) {
        listed = cboJobFunction->itemText(i);
        return;
    }
    const QString error = catalog::AddLookupEntry(G().CatalogConnectString, QStringLiteral("PeoplePositionList"), position);
    if (!error.isEmpty()) {
        RecordLog(kFormName, QStringLiteral("AddIfNotExist"), error, 1);
        return;
    }
    const QString keep = cboJobFunction->currentText();
    cboJobFunction->addItem(position);
    const int k = exactIndex(cboJobFunction, keep);
    if (k >= 0)
        cboJobFunction->setCurrentIndex(k);
    listed = position;
}

void frmAddMovie::SetFormResults()
{
    const MovieData &r = LookupResult;
    if (r.theTitle.isEmpty())
        return;
    // A field that cannot be taken is skipped; the others are copied.
    const auto skipped = [](const QString &what, const QString &value) {
        RecordLog(kFormName, QStringLiteral("SetFormResults"),
                  QStringLiteral("The looked-up %1 \"%2\" was not taken.").arg(what, value), 2);
    };
    txtTitle->setText(r.theTitle);
    const QString year = r.theYearReleased.trimmed();
    if (!year.isEmpty()) {
        if (year.size() == 4 && editor::NormalizeYear(year))
            txtYearReleased->setText(year);
        else
            skipped(QStringLiteral("year"), year);
    }
    if (!r.theRunningTime.trimmed().isEmpty()) {
        if (const auto rt = editor::ParseRunningTime(r.theRunningTime)) {
            txtHours->setText(rt->Hours);
            txtMinutes->setText(plainNumber(rt->Minutes));
            txtRunningTime->setText(rt->Text);
        } else {
            skipped(QStringLiteral("running time"), r.theRunningTime);
        }
    }
    txtUPC->setText(r.theUPC);
    txtPlot->setPlainText(r.thePlot);
    chkCloseCaptioning->setChecked(r.CloseCaptioning);
    chkColor->setChecked(r.InColor);
    chkSubTitles->setChecked(r.SubTitles);
    for (const PositionBreakdown &a : r.theActors)
        if (!a.theName.trimmed().isEmpty())
            appendEntry(lv, a.theName, a.thePosition);
    for (const PositionBreakdown &p : r.thePeople) {
        if (p.theName.trimmed().isEmpty())
            continue;
        // A position the list lacks joins it only when the movie is stored, so a cancelled
        // lookup leaves the list as it was.
        QString position = p.thePosition.trimmed();
        if (position.isEmpty()) {
            skipped(QStringLiteral("position of ") + p.theName, p.thePosition);
            continue;
        }
        if (const int k = exactIndex(cboJobFunction, position); k >= 0)
            position = cboJobFunction->itemText(k);
        appendEntry(lvDirProdWrit, p.theName, position);
    }
    const std::tuple<QComboBox *, const QString &, const char *> lists[] = {
        {cboStudio, r.theStudio, "StudioList"},     {cboGenre, r.theGenre, "GenreList"},
        {cboPresentation, r.thePresentation, "PresentationList"}, {cboRating, r.theRating, "RatingList"},
        {cboSides, r.theSides, "SideList"},          {cboSounds, r.theSounds, "SoundList"},
        {cboFormat, r.theFormat, "FormatList"},      {cboLanguage, r.theLanguage, "LanguageList"},
        {cboLayers, r.theLayers, "LayerList"},
    };
    for (const auto &[combo, value, table] : lists)
        AddIfNotExist(combo, value, QLatin1String(table));
}

// --- close ---------------------------------------------------------------------------------

void frmAddMovie::closeForm()
{
    m_closing = true;
    if (QMdiSubWindow *sub = ChildWindowOf(this))
        sub->close();
    else
        close();
}

void frmAddMovie::closeEvent(QCloseEvent *e)
{
    // The hand-back belongs to the edit that asked for it: the stored title and status.
    if (ReloadTreeViewOnExit) {
        ReloadTreeViewOnExit = false;
        if (G().ProgramStatus < peClosing) {
            hide();
            resetMovieInfo(Key, catalog::StatusShownBold(m_storedStatus), m_storedTitle.trimmed(),
                           catalog::StatusMarker(m_storedStatus));
        }
    }
    m_closing = true;
    ReleaseMinimumSize(kSlotAddMovie);
    MarkFormLoaded(this, false);
    e->accept();
}

void frmAddMovie::fitIntoClientArea()
{
    QMdiSubWindow *sub = ChildWindowOf(this);
    if (!sub || !sub->mdiArea() || sub->isMaximized() || sub->isMinimized())
        return;
    const QSize room = sub->mdiArea()->viewport()->size();
    // The designed size is a least size, never more than the main window's client area.
    sub->setMinimumSize(sub->minimumSize().boundedTo(room));
    const QSize frame = sub->size() - size();
    const QSize wanted = (sizeHint() + frame).expandedTo(sub->minimumSize());
    sub->resize(wanted.boundedTo(room));
    // Wholly inside the client area.
    QPoint at = sub->pos();
    at.setX(std::max(0, std::min(at.x(), room.width() - sub->width())));
    at.setY(std::max(0, std::min(at.y(), room.height() - sub->height())));
    sub->move(at);
}

// --- the facade other windows call -----------------------------------------------------------

frmAddMovie *AddMovieForm()
{
    static QPointer<frmAddMovie> form;
    if (!form)
        form = new frmAddMovie;
    return form;
}

void ShowAddMovie()
{
    frmAddMovie *form = AddMovieForm();
    if (IsFormLoaded(form)) {
        RaiseChildForm(form);
        return;
    }
    form->Form_Load();
    ShowChildForm(form);
    RegisterMinimumSize(kSlotAddMovie, form);
    form->fitIntoClientArea();
}

void SetAddMovieKey(const QString &key)
{
    AddMovieForm()->Key = key;
}

void SetAddMovieReloadTreeViewOnExit(bool on)
{
    AddMovieForm()->ReloadTreeViewOnExit = on;
}

void AddMovieLoadEntriesFromDB(const QString &title, qint32 id)
{
    ShowAddMovie();
    AddMovieForm()->LoadEntriesFromDB(title, id);
}

void AddMovieRefreshCombos()
{
    frmAddMovie *form = AddMovieForm();
    if (IsFormLoaded(form))
        form->RefreshCombos(true);
}
