#pragma once
// The options window: start-up data check, compaction at shut-down, the interface font,
// the run-log limit, the login requirement and window placement.
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

class frmOptions : public QWidget {
    Q_OBJECT
public:
    // Page numbers of the page list, in list order.
    enum Page { PageDBMaint = 0, PageFonts, PageLogFile, PageSecurity, PageDisplay, PageCount };

    explicit frmOptions(QWidget *parent = nullptr);
    ~frmOptions() override;

    // The page in front.
    Page currentPage() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void Form_Load();
    void lstOptions_Click();
    void chkRequireLogin_Click(bool ticked);
    void optLogFile_Click();
    void txtLogFileKB_Validate();
    void cmdSave_Click();

    QLabel *lblSelect = nullptr;
    QListWidget *lstOptions = nullptr;
    QLabel *lblCategory = nullptr;
    QStackedWidget *pages = nullptr;
    QGroupBox *fraDBMaint = nullptr;
    QCheckBox *chkVerifyDataAtStartup = nullptr;
    QCheckBox *chkCompactRepairAtShutdown = nullptr;
    QGroupBox *fraFonts = nullptr;
    QComboBox *cboFontName = nullptr;
    QComboBox *cboFontSize = nullptr;
    QLabel *lblFontExample = nullptr;
    QGroupBox *fraLogFile = nullptr;
    QRadioButton *optLogFileUnlimited = nullptr;
    QRadioButton *optLogFileLimited = nullptr;
    QLineEdit *txtLogFileKB = nullptr;
    QLabel *lblKB = nullptr;
    QGroupBox *fraSecurity = nullptr;
    QCheckBox *chkRequireLogin = nullptr;
    QGroupBox *fraDisplay = nullptr;
    QCheckBox *chkRememberWindowPositions = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdCancel = nullptr;

    bool m_mayChangeLogin = false;
    QString m_fontShown;  // the family the font box showed at load
    bool m_inLoginRule = false;
};
