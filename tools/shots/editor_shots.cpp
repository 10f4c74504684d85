// Not part of ctest: shows the record editor with a stored movie loaded, for screenshots.
// Usage: editor_shots PAGE WIDTH HEIGHT [main] (PAGE 0..3; a size of 0 0 shows it maximised).
// With "main" the editor opens inside the main window (shown maximised; "main-normal": at its
// own size) as the program opens it.
#include "catalog/MovieStore.h"
#include "catalog_builder/CFormat.h"
#include "core/Captions.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "main_window/MDIMain.h"
#include "movie_editor/frmAddMovie.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

// Everything happens in a throwaway folder: a new catalogue is built there, one movie is stored,
// and the editor is then opened on that stored movie. The exit code is 1 when the movie can't be
// stored; otherwise it is what the event loop returns.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A missing argument counts as 0, and so does one that is not a number, because toInt gives 0
    // for it. A mistyped size therefore ends in the maximised branch below.
    const int page = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    const int width = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    const int height = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 0;
    // The folder is deleted when this object goes out of scope. It is declared before the main
    // window's pointer, so the window is destroyed first and the catalogue outlives it.
    QTemporaryDir home;
    qputenv("VONDREL_HOME", QFile::encodeName(home.path()));
    G().AppFolder = home.path();
    G().CatalogConnectString = home.filePath(QStringLiteral("Vondrel.mdb"));
    G().PermissionLevel = kLevelAdmin;
    {
        // CreateDB comes before CreateDBStruct, which fills in the tables that the INSERT below
        // needs. The block ends the builder's life before a connection opens the same catalogue.
        CFormat f(home.path());
        f.CreateDB(false);
        f.CreateDBStruct();
    }
    {
        DbConnection c(G().CatalogConnectString, DbOpenMode::ReadWrite, QStringLiteral("shots"));
        // The doubled quote is SQL's way of writing one quote, so the stored name is Ann O'Neil,
        // the same text that the record gets as its Owner below.
        QSqlQuery(c.db()).exec(QStringLiteral("INSERT INTO OwnerList (OwnerName, UseDefault) VALUES ('Ann O''Neil', -1)"));
    }
    // The captions are loaded before the first window is built, so that they are there for the
    // forms to read.
    LoadLanguageFile(QStringLiteral("menus"), G().MenuCaptions);
    LoadLanguageFile(QStringLiteral("forms"), G().FormCaptions);
    LoadLanguageFile(QStringLiteral("buttons"), G().ButtonCaptions);

    catalog::MovieRecord m;
    m.Owner = QStringLiteral("Ann O'Neil");
    m.Title = QStringLiteral("Amélie: Le Fabuleux Destin d'Amélie Poulain");
    m.YearReleased = 2001;
    m.Genre = QStringLiteral("Romantic/Comedy");
    m.Presentation = QStringLiteral("Anamorphic Widescreen (2.35:1)");
    m.MovieType = QStringLiteral("Movie");
    m.Studio = QStringLiteral("Miramax Films");
    m.Format = QStringLiteral("DVD");
    m.RunningTime = QStringLiteral("2:02");
    m.Plot = QStringLiteral("A shy waitress in Montmartre decides to change the lives of the people around her, "
                            "one small secret kindness at a time, while avoiding her own chance at love.");
    m.Rating = QStringLiteral("R");
    m.Language = QStringLiteral("French");
    m.Edition = QStringLiteral("Collectors");
    m.Region = 2;
    m.Side = QStringLiteral("Single");
    m.Layer = QStringLiteral("Dual");
    m.Status = catalog::MovieStatus::InLibrary;
    m.SoundCert = QStringLiteral("DTS-ES");
    m.PurchaseDate = QDate(2002, 7, 14).startOfDay();
    m.PurchasePrice = 19.99;
    m.ReplacementCost = 24.5;
    m.PurchaseCondition = QStringLiteral("New, sealed");
    m.YourRating = QStringLiteral("*****");
    m.Website = QStringLiteral("https://example.org/amelie");
    m.FrontCoverID = home.filePath(QStringLiteral("pictures/tid1_f.jpg"));
    m.BackCoverID = QString();
    m.AdditionalInfo = QStringLiteral("Bought in Paris; French audio with English subtitles.");
    m.UPC = QStringLiteral("717951008456");
    const char *cast[][2] = {{"Audrey Tautou", "Amélie Poulain"}, {"Mathieu Kassovitz", "Nino Quincampoix"},
                             {"Rufus", "Raphaël Poulain"}, {"Lorella Cravotta", "Amandine Fouet"},
                             {"Serge Merlin", "Raymond Dufayel"}, {"Jamel Debbouze", "Lucien"},
                             {"Clotilde Mollet", "Gina"}, {"Claire Maurier", "Suzanne"},
                             {"Isabelle Nanty", "Georgette"}, {"Dominique Pinon", "Joseph"}};
    // The names are narrow literals holding UTF-8, hence fromUtf8: read as Latin-1, the é in
    // Amélie would turn into two characters.
    for (const auto &c : cast)
        m.Cast << catalog::CastEntry{QString::fromUtf8(c[0]), QString::fromUtf8(c[1])};
    // Jean-Pierre Jeunet is listed twice with different jobs, so the crew list shows one person in
    // two rows.
    const char *crew[][2] = {{"Jean-Pierre Jeunet", "Director"}, {"Guillaume Laurant", "Writer"},
                             {"Claudie Ossard", "Producer"}, {"Arnaud Louvet", "Executive Producer"},
                             {"Jean-Pierre Jeunet", "Screenplay by"}};
    for (const auto &c : crew)
        m.Crew << catalog::CrewEntry{QString::fromUtf8(c[0]), QString::fromUtf8(c[1])};
    const auto stored = catalog::StoreMovie(G().CatalogConnectString, m);
    if (!stored.ok())
        return 1;

    const QByteArray mode = argc > 4 ? QByteArray(argv[4]) : QByteArray();
    // Any fourth argument starting with "main" selects the main window; only the exact text
    // "main-normal" keeps it from being maximised.
    const bool inMain = mode.startsWith("main");
    // Declared outside the if so that the window lives until the event loop has ended. The
    // provider below captures this pointer by reference and depends on it staying in scope.
    std::unique_ptr<MDIMain> main;
    if (inMain) {
        main = std::make_unique<MDIMain>();
        // The provider is set before MainWindow() is called and before the form loads, so that
        // code asking for the main window gets this one.
        SetMainWindowProvider([&main]() -> MainWindowLink * { return main.get(); });
        MainWindow();
        main->Form_Load();
        if (mode == "main-normal")
            main->show();
        else
            main->showMaximized();
        // Lets the main window take its final size before the editor is opened inside it.
        app.processEvents();
    }
    ShowAddMovie();  // without a main window: a top-level window
    frmAddMovie *f = AddMovieForm();
    // Uses the value StoreMovie handed back, which is why a failed store has to end the program
    // earlier.
    f->LoadEntriesFromDB(*m.Title, stored.value);
    // The page is chosen after the movie is loaded. QTabWidget ignores an index it has no page
    // for, so such a PAGE leaves the current one showing.
    f->findChild<QTabWidget *>(QStringLiteral("ts"))->setCurrentIndex(page);
    // Inside the main window WIDTH and HEIGHT are not used. Otherwise both must be above 0 to
    // count: 800 0 gives a maximised window, just as 0 0 does.
    if (inMain) {
        // As the program opens it.
    } else if (width > 0 && height > 0) {
        f->move(0, 0);
        f->resize(width, height);
    } else {
        f->showMaximized();
    }
    // Ends the program after 30 seconds, so a screenshot script need not close it.
    QTimer::singleShot(30000, &app, &QApplication::quit);
    return app.exec();
}
