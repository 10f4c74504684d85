#pragma once
// The run log viewer: "Log.dat" as it was when the window opened, read-only.
#include <QWidget>

class QPlainTextEdit;

class frmViewRunLog : public QWidget {
    Q_OBJECT
public:
    explicit frmViewRunLog(QWidget *parent = nullptr);
    ~frmViewRunLog() override;

    // Empties the text box (after the run log was cleared).
    void ClearDisplay();

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();

    QPlainTextEdit *txt = nullptr;
};
