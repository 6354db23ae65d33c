#include "frm2.h"

#include "longfix.h"
#include "previewlist.h"

#include "infowindow/infoform.h"
#include "platform/filesystem.h"
#include "platform/listing.h"
#include "platform/nativename.h"
#include "renaming/numbertext.h"
#include "renaming/renamemode.h"
#include "renaming/undorun.h"
#include "toolkit/accessibility.h"
#include "toolkit/dirlistbox.h"
#include "toolkit/drivelistbox.h"
#include "toolkit/filelistbox.h"
#include "toolkit/formmetrics.h"
#include "toolkit/messagebox.h"
#include "toolkit/pictures.h"
#include "toolkit/runguard.h"
#include "toolkit/sortedlistbox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace tarvolin {
namespace {

// Client area in twips.
constexpr int clientWidth = 7455;
constexpr int clientHeight = 4530;

// How often the progress label is repainted while a run goes on.
constexpr qint64 progressIntervalMs = 200;

const QString titleEnd = QStringLiteral("       (Tarvolin-Projekt)   V " TARVOLIN_VERSION);

// The counts are shown whole up to this.
constexpr int largestCount = 9'999'999;
// The strip that "bearbeitet:" and the two counts share, in twips: from the caption's left to the
// option frame's.
constexpr int countsLeft = 2880;
constexpr int countsRight = 5400;

// The width text takes in widget's font, in whole pixels.
int captionWidth(const QWidget &widget, const QString &text)
{
    return int(std::ceil(QFontMetricsF(widget.font()).horizontalAdvance(text)));
}

// What a control needs to show its caption whole. A button's size hint holds the style's
// smallest width of a button, which no caption needs.
QSize neededSize(const QWidget &widget)
{
    const auto *button = qobject_cast<const QPushButton *>(&widget);
    if (!button) {
        return widget.sizeHint();
    }
    const QStyle *style = button->style();
    const int margins = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
        + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    const QString caption = QString(button->text()).remove(u'&');
    return QSize(captionWidth(*button, caption) + margins, button->sizeHint().height());
}

QByteArray homeFolder()
{
    return withTrailingSeparator(nativePath(QDir::homePath()));
}

} // namespace

frm2::frm2(const Surroundings &surroundings, QWidget *parent)
    : QWidget(parent)
    , m_log(m_state, *this, surroundings.clock)
    , m_run(m_state, *this, m_log)
    , m_programFolder(surroundings.programFolder)
    , m_preview(std::make_unique<PreviewList>(homeFolder()))
{
    setObjectName(QStringLiteral("frm2"));
    createControls();
    placeControls();
    // Only one folder is listed at start: the one given, else the process's current folder.
    const bool inStartFolder
        = !surroundings.startFolder.isEmpty() && enterStartFolder(surroundings.startFolder);
    if (!inStartFolder) {
        const Result<QByteArray> current = currentWorkingFolder();
        returnTo(current ? withTrailingSeparator(*current) : homeFolder());
        tidyLeftOversIn(withTrailingSeparator(Dir1->path()));
        static_cast<void>(filebox->setFolder(withTrailingSeparator(Dir1->path())));
    }
    Drive1->setDrive(Drive1->driveOf(Dir1->path()));
    Drive1->noteFolder(Dir1->path());
    Form_Load();
    connectHandlers();
    qApp->installEventFilter(this);
    if (inStartFolder) {
        // As after a click on its entry: the folder is shown, and "&Go !" may start.
        Dir1_Change();
        cmdgo->setEnabled(true);
    } else {
        showPreview();
    }
}

frm2::~frm2() = default;

void frm2::createControls()
{
    // The build renders the icon at each size the desktop asks for; the window takes them all.
    QIcon icon;
    const QDir icons(QStringLiteral(":/tarvolin/icons"));
    for (const QString &name : icons.entryList(QDir::Files)) {
        icon.addPixmap(pngPicture(icons.filePath(name)));
    }
    setWindowIcon(icon);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, windowColour());
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(formFont(8.25, QFont::Bold));
    const QFont regular = formFont(8.25, QFont::Normal);
    const QFont larger = formFont(9.75, QFont::Normal);

    const auto named = [](QWidget *widget, const char *name, const QString &tooltip = QString()) {
        widget->setObjectName(QString::fromUtf8(name));
        widget->setToolTip(tooltip);
    };
    const auto label = [&](const char *name, const QString &caption) {
        auto *widget = new QLabel(caption, this);
        named(widget, name);
        // Captions stand at the top of their labels, so that labels side by side line up.
        widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return widget;
    };
    const auto button = [&](const char *name, const QString &caption, const QString &tooltip) {
        auto *widget = new QPushButton(caption, this);
        named(widget, name, tooltip);
        // Enter and the keypad's Enter press the button that has the focus, as Space does.
        widget->setAutoDefault(true);
        return widget;
    };

    Drive1 = new DriveListBox(this);
    named(Drive1, "Drive1", QStringLiteral("Laufwerk auswählen"));
    Drive1->setFont(regular);
    Dir1 = new DirListBox(this);
    named(Dir1, "Dir1", QStringLiteral("Ordner auswählen"));
    Dir1->setFont(regular);
    filebox = new FileListBox(this);
    named(filebox, "filebox", QStringLiteral("Liste der zu bearbeitenden Dateien"));

    Label2 = label("Label2", QStringLiteral("bearbeitet:"));
    xvony = label("xvony", QString());
    xvony->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblgesamt = label("lblgesamt", QString());

    listfehler = new SortedListBox(this);
    named(listfehler, "listfehler", QStringLiteral("Diese Dateien konnten nicht umbenannt werden"));
    Label1 = label("Label1", QStringLiteral("nicht bearbeitete Dateien"));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label1->setFont(larger);
    Line1 = new QFrame(this);
    named(Line1, "Line1");
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Plain);

    Frame1 = new QWidget(this);
    named(Frame1, "Frame1");
    optgroß = new QRadioButton(optionCaption(RenameMode::optgroß), Frame1);
    named(optgroß, "optgroß", optionTip(RenameMode::optgroß));
    optklein = new QRadioButton(optionCaption(RenameMode::optklein), Frame1);
    named(optklein, "optklein", optionTip(RenameMode::optklein));
    optklein->setChecked(true);
    optspace = new QRadioButton(optionCaption(RenameMode::optspace), Frame1);
    named(optspace, "optspace", optionTip(RenameMode::optspace));

    Statuszeile = label("Statuszeile", QString());
    Statuszeile->setFont(regular);
    // The label stands at the window's left edge, where a first "/" would touch the frame.
    Statuszeile->setIndent(Statuszeile->fontMetrics().averageCharWidth() / 2 + 1);
    cmdinfo = button("cmdinfo", QStringLiteral("&Info"), QStringLiteral("Info"));
    cmdinfo->setFont(regular);
    cmdgo = button("cmdgo", QStringLiteral("&Go !"), QStringLiteral("Fange an !!"));
    cmdzurück = button("cmdzurück", QStringLiteral("&Ende"), QStringLiteral("Das ist das Ende"));
    cmdzurück->setFont(larger);

    // For screen readers: the lists by their tooltips, the failures by their caption, the counts
    // beside their caption, the options as a named group in a window.
    setAccessibleRole(*this, QAccessible::Window);
    setAccessibleDropDownName(*Drive1, Drive1->toolTip());
    Drive1->view()->setAccessibleName(Drive1->toolTip());
    Dir1->setAccessibleName(Dir1->toolTip());
    filebox->setAccessibleName(filebox->toolTip());
    listfehler->setAccessibleName(Label1->text());
    listfehler->setAccessibleDescription(listfehler->toolTip());
    setAccessibleCaption(*Label1, { listfehler });
    setAccessibleCaption(*Label2, { xvony, lblgesamt });
    setAccessibleRole(*Line1, QAccessible::Separator);
    setAccessibleRole(*Frame1, QAccessible::Grouping);
    Frame1->setAccessibleName(QStringLiteral("Art der Umwandlung"));
    // Tab enters the options at the one chosen; the arrow keys move between them.
    for (const RenameMode mode : allModes) {
        QRadioButton *button = option(mode);
        connect(button, &QRadioButton::toggled, this, [button](bool checked) {
            button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        });
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }

    optklein_Click();
}

void frm2::placeControls()
{
    struct Place
    {
        QWidget *widget;
        int left, top, width, height;
    };
    const Place places[] = {
        { Drive1, 0, 3660, 2655, 315 },
        { Dir1, 0, 120, 2655, 3240 },
        { filebox, 2880, 120, 2415, 3210 },
        { Label2, countsLeft, 3480, 1095, 315 },
        { xvony, 4080, 3480, 735, 315 },
        { lblgesamt, 4800, 3480, 495, 315 },
        { listfehler, 5520, 120, 1815, 1035 },
        { Label1, 5505, 1155, 1815, 495 },
        { Line1, 5415, 1800 - 15, 7380 - 5415, 30 },
        { Frame1, 5400, 2985, 2055, 990 },
        { optgroß, 120, 120, 975, 315 },
        { optklein, 1080, 0, 735, 495 },
        { optspace, 120, 600, 1935, 270 },
        { Statuszeile, 0, 4080, 3600, 315 },
        { cmdinfo, 3720, 4080, 1095, 375 },
        { cmdgo, 5040, 4080, 1095, 375 },
        { cmdzurück, 6360, 4080, 1095, 375 },
    };

    // The widest captions the two count labels show: the folder's count and the progress of
    // a run over that many files.
    const QString largestNumber = numberText(largestCount);
    const int progressWidth = captionWidth(*xvony, largestNumber + QStringLiteral(" von "));
    const int totalWidth = captionWidth(*lblgesamt, largestNumber);

    // Pixels per twip: the screen's logical DPI, and more where a caption in the face at hand
    // would not fit its control whole.
    double scale = pixelsPerTwip(logicalDpiX());
    for (const Place &place : places) {
        if (place.widget == xvony || place.widget == lblgesamt) {
            continue;
        }
        if (qobject_cast<QLabel *>(place.widget) || qobject_cast<QPushButton *>(place.widget)
            || qobject_cast<QRadioButton *>(place.widget)) {
            const QSize needed = neededSize(*place.widget);
            const bool wraps = place.widget == Label1;
            if (!wraps) {
                scale = std::max(scale, needed.width() / double(place.width));
            }
            scale = std::max(scale, needed.height() / double(place.height + 60));
        }
    }
    scale = std::max(scale,
        (Label2->sizeHint().width() + progressWidth + totalWidth)
            / double(countsRight - countsLeft));
    const auto px = [scale](int twips) { return qRound(twips * scale); };
    for (const Place &place : places) {
        place.widget->setGeometry(
            px(place.left), px(place.top), px(place.width), std::max(1, px(place.height)));
    }
    // Each count keeps its place where its widest caption fits, else it moves left just as far
    // as it must; the caption gives up the room it does not fill.
    const int totalLeft = std::min(lblgesamt->x(), px(countsRight) - totalWidth);
    lblgesamt->setGeometry(
        totalLeft, lblgesamt->y(), px(countsRight) - totalLeft, lblgesamt->height());
    const int progressLeft = std::min(xvony->x(), totalLeft - progressWidth);
    xvony->setGeometry(progressLeft, xvony->y(), totalLeft - progressLeft, xvony->height());
    Label2->resize(std::min(Label2->width(), progressLeft - Label2->x()), Label2->height());
    setFixedSize(px(clientWidth + 60), px(clientHeight));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
        | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    if (const QScreen *screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void frm2::connectHandlers()
{
    connect(optklein, &QRadioButton::clicked, this, &frm2::optklein_Click);
    connect(optgroß, &QRadioButton::clicked, this, &frm2::optgroß_Click);
    connect(optspace, &QRadioButton::clicked, this, &frm2::optspace_Click);
    connect(cmdzurück, &QPushButton::clicked, this, &frm2::cmdzurück_Click);
    connect(cmdinfo, &QPushButton::clicked, this, &frm2::cmdinfo_Click);
    connect(cmdgo, &QPushButton::clicked, this, &frm2::cmdgo_Click);
    // The platform's undo key (Ctrl+Z) undoes the last run in the folder shown.
    connect(new QShortcut(QKeySequence::Undo, this), &QShortcut::activated, this, &frm2::Form_Undo);
    connect(Dir1, &DirListBox::pathChanged, this, &frm2::Dir1_Change);
    connect(Dir1, &DirListBox::pathChanged, this, [this] { Drive1->followFolder(Dir1->path()); });
    connect(Dir1, &DirListBox::entryClicked, this, &frm2::Dir1_Click);
    connect(Drive1, &DriveListBox::driveChanged, this, &frm2::Drive1_Change);
    for (const RenameMode mode : allModes) {
        connect(option(mode), &QRadioButton::toggled, this, [this](bool chosen) {
            if (chosen) {
                showPreview();
            }
        });
    }
}

void frm2::Form_Load()
{
    m_state.programmpfad = logFolderFor(m_programFolder());
    // Where the header cannot be written, the log has said so, and the window works on without
    // it: each run's rows try the log again.
    if (!fileExists(m_log.path())) {
        static_cast<void>(m_log.log_neu());
    }
    lblgesamt->setText(numberText(filebox->count()));
    xvony->setText(QStringLiteral("0 von "));
    cmdgo->setEnabled(false);
    Statuszeile->setText(QStringLiteral("Wählen Sie zuerst einen Ordner aus."));
}

void frm2::Form_QueryUnload(int &Cancel, int UnloadMode)
{
    Cancel = 0;
    if (UnloadMode == closedThroughFrame) {
        Cancel = 1;
        showMessage(QStringLiteral("Hallo!\rIch würde mich ja gerne beenden, aber....\rDer sture "
                                   "Programmierer will, dass Sie auf den 'ENDE'- Button "
                                   "drücken.\rSo was aber auch.. ;-))"),
            MessageIcon::Information, QStringLiteral("eine völlig überflüssige Meldung"));
    }
}

void frm2::closeEvent(QCloseEvent *event)
{
    int Cancel = 0;
    Form_QueryUnload(Cancel, m_unloadMode);
    event->setAccepted(Cancel == 0);
}

// The application is told to quit: the session ends (the session manager's last word after a
// log-off nobody cancelled) or the program was told to stop. The windows close then, without
// asking. A log-off that is cancelled never gets this far and leaves the close box as it was.
bool frm2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit) {
        endBySystem();
    }
    return false;
}

void frm2::endBySystem()
{
    m_unloadMode = closedBySystem;
}

void frm2::waitForSite()
{
    m_preview->waitForSite();
}

SiteReader &frm2::siteReader()
{
    return m_preview->reader();
}

// Puts the folder list on folder, before the handlers listen.
bool frm2::enterStartFolder(const QByteArray &folder)
{
    const Result<QByteArray> absolute = absoluteFolder(folder);
    const Status entered = absolute ? Dir1->setPath(*absolute) : Status(absolute.failure());
    if (!entered) {
        folderFailed(entered.failure());
    }
    return entered.ok();
}

void frm2::optklein_Click()
{
    setWindowTitle(titleFor(RenameMode::optklein, titleEnd));
}

void frm2::optgroß_Click()
{
    setWindowTitle(titleFor(RenameMode::optgroß, titleEnd));
}

void frm2::optspace_Click()
{
    setWindowTitle(titleFor(RenameMode::optspace, titleEnd));
}

void frm2::cmdzurück_Click()
{
    m_unloadMode = closedByProgram;
    close();
    QCoreApplication::exit(0);
}

void frm2::cmdinfo_Click()
{
    infoform::showFor(*this);
}

void frm2::cmdgo_Click()
{
    // Input given while the run goes on must neither start another run nor change the folder
    // under it.
    const RunGuard guard(*this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // The run tells what it breaks of the site's references before it begins.
    waitForSite();
    m_renames.clear();
    m_run.run();
    showProgress();
}

void frm2::Form_Undo()
{
    if (m_state.pfad.isEmpty()) {
        return;
    }
    const RunGuard guard(*this);
    undoLastRunIn(m_state.pfad, m_preview->siteRoot(), *this);
    showProgress();
}

void frm2::Dir1_Change()
{
    m_state.pfad = withTrailingSeparator(Dir1->path());
    // Where the folder cannot be read, the file list shows it without names: a list of another
    // folder than pfad would send a run to the wrong names. Wherever the list reads a folder,
    // what a run cut short there is finished first, so that each file shows under its name.
    tidyLeftOversIn(m_state.pfad);
    if (const Status listed = filebox->setFolder(m_state.pfad); !listed) {
        folderFailed(listed.failure());
    }
    showFolder();
}

void frm2::Dir1_Click()
{
    cmdgo->setEnabled(true);
    // The folder shown, which pfad names once a folder was chosen; before that pfad is empty.
    const QByteArray previous = withTrailingSeparator(Dir1->path());
    m_state.pfad = withTrailingSeparator(Dir1->entryPath(Dir1->selectedIndex()));
    if (m_state.pfad == previous) {
        // Entering the folder shown changes nothing and reads nothing; the click asks for what
        // the folder holds now.
        tidyLeftOversIn(filebox->folder());
        if (const Status listed = filebox->refresh(); !listed) {
            folderFailed(listed.failure());
            filebox->clear();
        }
        showFolder();
        return;
    }
    if (const Status entered = Dir1->setPath(m_state.pfad); !entered) {
        folderFailed(entered.failure());
        // The lists stayed where they were.
        m_state.pfad = previous;
    }
    // Otherwise Dir1_Change has listed and shown the folder.
}

void frm2::Drive1_Change()
{
    if (const Status entered = Dir1->setPath(Drive1->currentFolder()); !entered) {
        folderFailed(entered.failure());
        Drive1->setDrive(Drive1->driveOf(Dir1->path()));
    }
}

// Steps shared by Dir1_Change and Dir1_Click once the lists show pfad.
void frm2::showFolder()
{
    Statuszeile->setText(longfix(displayPath(m_state.pfad), 30, QDir::separator()));
    lblgesamt->setText(numberText(filebox->count()));
    xvony->setText(QStringLiteral("0 von "));
    listfehler->clear();
    showPreview();
}

void frm2::folderFailed(const Failure &failure)
{
    if (failure.kind == FailureKind::DeviceUnavailable) {
        showMessage(
            QStringLiteral("Kein Zugriff auf Datenträger möglich!"), MessageIcon::None, QString());
    }
}

// Goes back to folder, or where that fails too, up to the nearest folder that can be read, else
// home: the lists never stay on a folder that cannot be read.
void frm2::returnTo(const QByteArray &folder)
{
    QByteArray candidate = folder;
    while (!candidate.isEmpty()) {
        if (Dir1->path() == candidate || withTrailingSeparator(Dir1->path()) == candidate
            || Dir1->setPath(candidate)) {
            return;
        }
        if (candidate == QByteArray(1, separator)) {
            break;
        }
        candidate.chop(1);
        candidate.truncate(candidate.lastIndexOf(separator) + 1);
    }
    // Where even home cannot be read, the lists stay where they are.
    static_cast<void>(Dir1->setPath(homeFolder()));
}

qsizetype frm2::fileCount() const
{
    return filebox->count();
}

QByteArray frm2::fileName(qsizetype k) const
{
    return filebox->name(k);
}

QRadioButton *frm2::option(RenameMode mode) const
{
    switch (mode) {
    case RenameMode::optklein:
        return optklein;
    case RenameMode::optgroß:
        return optgroß;
    case RenameMode::optspace:
        return optspace;
    }
    return nullptr;
}

RenameMode frm2::chosenMode() const
{
    for (const RenameMode mode : allModes) {
        if (option(mode)->isChecked()) {
            return mode;
        }
    }
    // The options are exclusive and one is set from the start.
    return RenameMode::optklein;
}

void frm2::setProgress(const QString &caption)
{
    m_progress = caption;
    if (!m_progressShown.isValid() || m_progressShown.elapsed() >= progressIntervalMs) {
        showProgress();
    }
}

// Paints the label at once: the run holds the window thread, and input must wait for it.
void frm2::showProgress()
{
    if (m_progress.isNull()) {
        return;
    }
    xvony->setText(m_progress);
    xvony->repaint();
    m_progress = QString();
    m_progressShown.start();
}

void frm2::clearFailures()
{
    listfehler->clear();
}

void frm2::addFailure(const QByteArray &name, const QString &why)
{
    listfehler->addItem(name, why);
}

void frm2::refreshFiles()
{
    tidyLeftOversIn(filebox->folder());
    if (!filebox->refresh()) {
        filebox->clear();
    }
    showPreview();
}

void frm2::showPreview()
{
    m_preview->forecast(*filebox, chosenMode());
}

namespace {

// While a box asks the user, the pointer is the ordinary one, also in the middle of a run.
class PointerForTheBox
{
public:
    PointerForTheBox() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~PointerForTheBox() { QApplication::restoreOverrideCursor(); }
    PointerForTheBox(const PointerForTheBox &) = delete;
    PointerForTheBox &operator=(const PointerForTheBox &) = delete;
};

} // namespace

void frm2::showMessage(const QString &text, MessageIcon icon, const QString &title)
{
    showProgress();
    const PointerForTheBox pointer;
    showMessageBox(this, text, icon, title);
}

LinkOutlook frm2::linkOutlook() const
{
    return m_preview->outlook();
}

LinkReport frm2::afterRenames(bool rewrite, RunJournal &journal)
{
    return m_preview->afterRenames(m_renames, rewrite, journal);
}

void frm2::renamed(const QByteArray &altname, const QByteArray &neuername, const Status &status)
{
    if (status && altname != neuername) {
        m_renames.emplace_back(altname, neuername);
    }
}

int frm2::askYesNoCancel(const QString &text, MessageIcon icon, const QString &title)
{
    showProgress();
    const PointerForTheBox pointer;
    return tarvolin::askYesNoCancel(this, text, icon, title);
}

int frm2::ask(const QString &text, MessageIcon icon, const QString &title)
{
    showProgress();
    const PointerForTheBox pointer;
    return askYesNo(this, text, icon, title);
}

} // namespace tarvolin
