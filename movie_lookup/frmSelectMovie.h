#pragma once
// The choice window: one entry per found movie; the user imports one or cancels.
// Captions are fixed texts of the component.
#include "movie_lookup/Export.h"
#include "movie_lookup/MovieData.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class VN_LOOKUP_EXPORT frmSelectMovie : public QDialog {
    Q_OBJECT
public:
    // Shows the titles of `found`; the window refers to the records while it is open.
    explicit frmSelectMovie(const QVector<MovieData> &found, QWidget *parent = nullptr);

    // The chosen list position; -1 until "Import Data" is pressed with an entry selected.
    int SelectedMovie() const { return m_selected; }

    // Selects the first entry and waits for the user; the chosen position or -1.
    int offerChoice();

    // How offerChoice waits: exec() unless a test drives the window itself.
    using ModalRunner = std::function<void(frmSelectMovie &)>;
    static void setModalRunner(ModalRunner runner);

    QListWidget *lstMovies = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblYear = nullptr;
    QLabel *lblActor[3] = {};
    QPushButton *cmdImport = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    void lstMovies_Click(int row);
    void cmdImport_Click();
    void cmdCancel_Click();

    const QVector<MovieData> &m_found;
    int m_selected = -1;
};
