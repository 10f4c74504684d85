#pragma once
// The small window an upload shows while it runs: a bar and "n/N" below it.
#include <QWidget>

class QLabel;
class QProgressBar;

class frmUploadProgress : public QWidget {
    Q_OBJECT
public:
    explicit frmUploadProgress(QWidget *parent = nullptr);
    ~frmUploadProgress() override;

    // Shows the window in the middle of the main window's area, its bar from 0 to `movies`.
    void start(int movies);
    // One more movie done: the bar moves and the label reads "value/maximum".
    void IncreaseValue();

    QProgressBar *pb = nullptr;
    QLabel *lblInfo = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;
};
