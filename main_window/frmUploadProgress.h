#pragma once
// The small window an upload shows while it runs: what it waits for, a bar, "n/N" below it
// and Cancel
// (Escape presses it while the window has the focus).
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class frmUploadProgress : public QWidget {
    Q_OBJECT
public:
    explicit frmUploadProgress(QWidget *parent = nullptr);
    ~frmUploadProgress() override;

    // Shows the window in the middle of the main window's area, its bar from 0 to `movies`.
    void start(int movies);
    // One more movie done: the bar moves and the label reads "value/maximum".
    void IncreaseValue();
    // What the run waits for now: the movie going out and where it goes.
    void Sending(const QString &title, int number, const QString &address);

    // True once Cancel was pressed; the upload stops after the exchange under way.
    bool cancelled() const { return m_cancelled; }
    // What Cancel does (also a close of the program).
    void cancel();

    QLabel *lblWaiting = nullptr;
    QProgressBar *pb = nullptr;
    QLabel *lblInfo = nullptr;
    QPushButton *cmdCancel = nullptr;

signals:
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool m_cancelled = false;
};
