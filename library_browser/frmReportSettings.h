#pragma once
// The report colours: six colours (body, category and sub-item, back and fore), each edited
// with three sliders and a preview, saved into the settings and the style sheets remade.
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

// A colour as the user reads it: six upper-case hex digits, blue first, then green, then red
// (BBGGRR); only the low 24 bits count.
QString ColorText(qint32 colour);
// The colour a text names (blanks around it ignored), masked to 24 bits; 0 when unreadable.
qint32 ColorFromText(const QString &text);

class frmReportSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 6;

    explicit frmReportSettings(QWidget *parent = nullptr);
    ~frmReportSettings() override;

    // The colour a row's box holds now.
    qint32 rowColor(int row) const;

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void LoadCaptions();
    void LoadColors();
    void ShowColor(int row);
    void SliderChanged();
    void SetApplyEnabled(bool on);
    void SaveColors();
    void cmdRecreateXSL_Click();
    void setSliders(qint32 colour);
    int selectedRow() const;

    QFrame *pic = nullptr;
    QLabel *lblRed = nullptr, *lblGreen = nullptr, *lblBlue = nullptr;
    QSlider *sldRed = nullptr, *sldGreen = nullptr, *sldBlue = nullptr;
    QLabel *lblColor[kRows] = {};
    QLineEdit *txtColor[kRows] = {};
    QRadioButton *optColor[kRows] = {};
    QPushButton *cmdRecreateXSL = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdCancel = nullptr;
};
