/*
 * Lets the user mix six stored report colours, one at a time, on three shared sliders. The hex
 * text in each row's disabled box is the working copy: a slider move rewrites the selected row's
 * text, and choosing another row loads its text back into the sliders and the preview. The globals
 * and the stored settings change only when Apply or OK runs SaveColors, which then rebuilds the
 * style sheets. Cancel therefore drops whatever was not yet applied by closing without a save.
 */
#include "library_browser/frmReportSettings.h"

#include "core/Globals.h"
#include "core/Registry.h"
#include "core/RunLog.h"
#include "library_browser/BrowserAccess.h"
#include "widgets/Controls.h"
#include "widgets/SingleForm.h"
#include "platform/Twips.h"
#include "report_generator/CXMLReport.h"
#include "widgets/OpenWindows.h"
#include "widgets/WindowRoutines.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace {

const QString kForm = QStringLiteral("frmReportSettings");
constexpr int kHelpTopic = 1010;

// Turns null by itself when the window is destroyed, so ShowReportSettings never holds a dangling
// pointer.
QPointer<frmReportSettings> g_settings;

// The six rows: their names (controls and settings alike) and the global each one edits.
struct Row {
    // Serves both as the suffix of the row's control names and as the key of its stored setting,
    // so renaming one loses touch with the colour saved under the old key.
    const char *name;
    qint32 GlobalState::*global;
    int caption;
};
// The position here is the row number used for the control arrays, the button group ids and the
// grid rows. There must be kRows entries, since the loops read the name and the member pointer of
// each one.
const Row kRowDefs[frmReportSettings::kRows] = {
    {"BodyBackColor", &GlobalState::BodyBackColor, 91},         {"BodyForeColor", &GlobalState::BodyForeColor, 92},
    {"CategoryBackColor", &GlobalState::CategoryBackColor, 93}, {"CategoryForeColor", &GlobalState::CategoryForeColor, 94},
    {"SubItemBackColor", &GlobalState::SubItemBackColor, 95},   {"SubItemForeColor", &GlobalState::SubItemForeColor, 96},
};

// Red sits in the lowest byte, then green, then blue: 33023 (0x0080FF) gives red 255, green 128,
// blue 0.
QColor toQColor(qint32 colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void paint(QWidget *w, qint32 colour)
{
    QPalette p = w->palette();
    // Both roles are set because the same routine colours the preview frame, whose background is
    // Window, and the line edits, whose background is Base.
    p.setColor(QPalette::Window, toQColor(colour));
    p.setColor(QPalette::Base, toQColor(colour));
    // Readable on any colour: dark text on light colours, light on dark ones.
    p.setColor(QPalette::Text, toQColor(colour).lightness() > 128 ? Qt::black : Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Text));
    p.setColor(QPalette::Disabled, QPalette::Base, toQColor(colour));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

QString ColorText(qint32 colour)
{
    // The cast and mask keep a negative or oversized value to six digits: 255 gives "0000FF" and
    // -1 gives "FFFFFF".
    return QStringLiteral("%1").arg(static_cast<quint32>(colour) & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

qint32 ColorFromText(const QString &text)
{
    // A failed parse and a real black both come back as 0, so a caller cannot tell them apart.
    bool ok = false;
    const quint32 v = text.trimmed().toUInt(&ok, 16);
    return ok ? static_cast<qint32>(v & 0xFFFFFFu) : 0;
}

frmReportSettings::frmReportSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(kForm);
    // Closing destroys the window, so the next opening builds a new one that reads the globals
    // afresh.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(QStringLiteral("Report Settings"));
    SetKeepsDesignedSize(this);
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };

    pic = new QFrame(this);
    pic->setObjectName(QStringLiteral("pic"));
    pic->setFrameShape(QFrame::StyledPanel);
    pic->setMinimumHeight(px(540));

    const auto slider = [this](const char *name) {
        auto *s = new QSlider(Qt::Horizontal, this);
        s->setObjectName(QLatin1String(name));
        // Each slider is one byte of the colour; SliderChanged relies on this range, as a larger
        // value would spill into the next byte.
        s->setRange(0, 255);
        s->setPageStep(16);
        return s;
    };
    const auto label = [this](const QString &name) {
        auto *l = MakeLabel(this, name);
        // A QLabel has no clicked signal, so eventFilter watches for the mouse release instead.
        l->installEventFilter(this);
        return l;
    };
    lblRed = label(QStringLiteral("lblRed"));
    lblGreen = label(QStringLiteral("lblGreen"));
    lblBlue = label(QStringLiteral("lblBlue"));
    sldRed = slider("sldRed");
    sldGreen = slider("sldGreen");
    sldBlue = slider("sldBlue");
    lblRed->setBuddy(sldRed);
    lblGreen->setBuddy(sldGreen);
    lblBlue->setBuddy(sldBlue);

    auto *group = new QButtonGroup(this);
    for (int r = 0; r < kRows; ++r) {
        const QString name = QLatin1String(kRowDefs[r].name);
        lblColor[r] = label(QStringLiteral("lbl") + name);
        txtColor[r] = MakeLine(this, QStringLiteral("txt") + name);
        txtColor[r]->setEnabled(false);  // shows the colour; the sliders change it
        txtColor[r]->setFixedWidth(px(1665));
        optColor[r] = new QRadioButton(this);
        optColor[r]->setObjectName(QStringLiteral("opt") + name);
        lblColor[r]->setBuddy(optColor[r]);
        group->addButton(optColor[r], r);
        // Reacts to clicked, which setChecked does not emit; code that selects a row itself must
        // call ShowColor too, as eventFilter does.
        connect(optColor[r], &QRadioButton::clicked, this, [this, r] { ShowColor(r); });
    }
    // Row 0 is the body background, the same colour LoadColors puts on the sliders and the
    // preview, so selection and sliders agree from the start.
    optColor[0]->setChecked(true);

    cmdRecreateXSL = MakeButton(this, "cmdRecreateXSL");
    cmdOK = MakeButton(this, "cmdOK");
    cmdApply = MakeButton(this, "cmdApply");
    cmdCancel = MakeButton(this, "cmdCancel");

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(px(150), px(150), px(150), px(75));
    outer->setSpacing(px(75));
    outer->addWidget(pic);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(px(150));
    grid->setVerticalSpacing(px(75));
    QLabel *const sliderLabels[] = {lblRed, lblGreen, lblBlue};
    QSlider *const sliders[] = {sldRed, sldGreen, sldBlue};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(sliderLabels[i], i, 0);
        grid->addWidget(sliders[i], i, 1, 1, 3);
    }
    // Grid row 3 stays empty as a gap between the sliders and the colour rows, which is why those
    // start at 4.
    grid->setRowMinimumHeight(3, px(150));
    for (int r = 0; r < kRows; ++r) {
        grid->addWidget(lblColor[r], 4 + r, 0);
        grid->addWidget(txtColor[r], 4 + r, 1);
        grid->addWidget(optColor[r], 4 + r, 2);
    }
    grid->setColumnStretch(3, 1);
    outer->addLayout(grid);
    outer->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(px(75));
    buttons->addWidget(cmdRecreateXSL);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdCancel);
    outer->addLayout(buttons);

    for (QSlider *s : sliders)
        connect(s, &QSlider::valueChanged, this, [this] { SliderChanged(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] {
        SaveColors();
        SetApplyEnabled(false);
    });
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        SaveColors();
        CloseChildForm(this);
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { CloseChildForm(this); });
    connect(cmdRecreateXSL, &QPushButton::clicked, this, [this] { cmdRecreateXSL_Click(); });

    // Comes last because it fills and paints controls that must all exist by now.
    Form_Load();
}

frmReportSettings::~frmReportSettings() = default;

void frmReportSettings::Form_Load()
{
    SetMinimumWindowSize(this, 6285, 5850);
    SetHelpContext(this, kHelpTopic);
    LoadCaptions();
    LoadColors();
    SetApplyEnabled(false);
    // Has to follow SetApplyEnabled(false), which takes the default away from OK.
    cmdOK->setDefault(true);
    MarkFormLoaded(this, true);
}

void frmReportSettings::LoadCaptions()
{
    setWindowTitle(FormCaption(11));
    cmdOK->setText(ButtonCaption(0));
    cmdApply->setText(ButtonCaption(1));
    cmdCancel->setText(ButtonCaption(2));
    cmdRecreateXSL->setText(ButtonCaption(17));
    lblRed->setText(FormCaption(88));
    lblGreen->setText(FormCaption(89));
    lblBlue->setText(FormCaption(90));
    for (int r = 0; r < kRows; ++r) {
        lblColor[r]->setText(FormCaption(kRowDefs[r].caption));
        optColor[r]->setAccessibleName(QStringLiteral("Edit ") + lblColor[r]->text());
        txtColor[r]->setAccessibleName(lblColor[r]->text());
    }
    SetupForm(this);
}

void frmReportSettings::LoadColors()
{
    const GlobalState &g = G();
    for (int r = 0; r < kRows; ++r) {
        // The text is what rowColor later reads back, so it is set first and the box is painted
        // from it.
        txtColor[r]->setText(ColorText(g.*kRowDefs[r].global));
        paint(txtColor[r], ColorFromText(txtColor[r]->text()));
    }
    setSliders(g.BodyBackColor);
    paint(pic, g.BodyBackColor);
}

// Moves the sliders to a stored colour; that is no change of the user's.
void frmReportSettings::setSliders(qint32 colour)
{
    // Without the blockers each setValue would run SliderChanged with a mix of old and new parts,
    // overwrite the selected row's text and enable Apply.
    const QSignalBlocker a(sldRed), b(sldGreen), c(sldBlue);
    sldRed->setValue(colour & 0xFF);
    sldGreen->setValue((colour >> 8) & 0xFF);
    sldBlue->setValue((colour >> 16) & 0xFF);
}

int frmReportSettings::selectedRow() const
{
    for (int r = 0; r < kRows; ++r)
        if (optColor[r]->isChecked())
            return r;
    return -1;
}

qint32 frmReportSettings::rowColor(int row) const
{
    // A row outside 0 to kRows - 1 yields 0 instead of reading past the array.
    return row >= 0 && row < kRows ? ColorFromText(txtColor[row]->text()) : 0;
}

// Runs when a row is chosen: its stored text drives the sliders and the preview, and Apply keeps
// its state because nothing was edited.
void frmReportSettings::ShowColor(int row)
{
    const qint32 colour = rowColor(row);
    setSliders(colour);
    paint(pic, colour);
    paint(txtColor[row], colour);
}

void frmReportSettings::SliderChanged()
{
    // The reverse of setSliders: red 255, green 128, blue 0 gives 255 + 32768 + 0 = 33023, shown
    // as "0080FF".
    const qint32 colour = sldRed->value() + 256 * sldGreen->value() + 65536 * sldBlue->value();
    paint(pic, colour);
    const int row = selectedRow();
    // With no row selected only the preview follows the sliders.
    if (row >= 0) {
        txtColor[row]->setText(ColorText(colour));
        paint(txtColor[row], colour);
    }
    SetApplyEnabled(true);
}

void frmReportSettings::SetApplyEnabled(bool on)
{
    cmdApply->setEnabled(on);
    // The default flag is what keyPressEvent looks at to decide which button Enter presses.
    cmdApply->setDefault(on);
    if (!on)
        cmdOK->setDefault(false);
}

void frmReportSettings::SaveColors()
{
    // All six rows are copied, edited or not; an untouched row writes back the low 24 bits of the
    // value it was loaded with.
    GlobalState &g = G();
    for (int r = 0; r < kRows; ++r)
        g.*kRowDefs[r].global = rowColor(r);
    // Written before the rebuild: a new report generator takes its colours from the settings.
    for (int r = 0; r < kRows; ++r)
        SaveRegSetting(QLatin1String(kRowDefs[r].name), QStringLiteral("Reports"), g.*kRowDefs[r].global, QString(),
                       SettingKind::Number);
    cmdRecreateXSL_Click();
}

void frmReportSettings::cmdRecreateXSL_Click()
{
    cmdRecreateXSL->setEnabled(false);
    Working(true);
    // Whatever happens in the rebuild, the button and the busy state come back.
    const auto restore = qScopeGuard([this] {
        Working(false);
        cmdRecreateXSL->setEnabled(true);
    });
    // The colours are already saved at this point, so a failed rebuild is logged and does not undo
    // them. Catching here also keeps the exception from leaving a slot and passing through Qt's
    // event loop.
    try {
        CXMLReport report(AppFolderPath());
        report.setProgram_Status(G().ProgramStatus);
        report.RebuildXSL(false);
    } catch (const std::exception &e) {
        RecordLog(kForm, QStringLiteral("cmdRecreateXSL_Click"), QString::fromLocal8Bit(e.what()), LogLevel::Error);
    }
}

bool frmReportSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int r = 0; r < kRows; ++r) {
            if (watched == lblColor[r]) {
                // A click on the label of the row already selected changes nothing; for another
                // row the button group unchecks the old one.
                if (!optColor[r]->isChecked()) {
                    optColor[r]->setChecked(true);
                    ShowColor(r);
                }
                return true;
            }
        }
        QLabel *const labels[] = {lblRed, lblGreen, lblBlue};
        for (QLabel *l : labels)
            if (watched == l) {
                // The buddy set in the constructor is the slider beside this label, so a click
                // there readies it for the arrow keys.
                l->buddy()->setFocus();
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

void frmReportSettings::keyPressEvent(QKeyEvent *e)
{
    // Only keys the focused control leaves unhandled arrive here. Going through click() gives the
    // same path as the mouse.
    if (e->key() == Qt::Key_Escape) {
        cmdCancel->click();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Apply is tried before OK, so after a slider move Enter applies the colours and leaves
        // the window open.
        for (QPushButton *b : {cmdApply, cmdOK})
            if (b->isDefault() && b->isEnabled()) {
                b->click();
                return;
            }
    }
    QWidget::keyPressEvent(e);
}

void frmReportSettings::closeEvent(QCloseEvent *e)
{
    MarkFormLoaded(this, false);
    e->accept();
}

// --- the window for its callers ------------------------------------------------------------

void ShowReportSettings()
{
    ShowSingleForm(g_settings);
}
