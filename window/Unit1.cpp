// SPDX-License-Identifier: MIT
#include "window/Unit1.h"

#include "files/title.h"
#include "services/errorreport.h"
#include "window/charactertip.h"
#include "window/classicdesktop.h"
#include "window/classicstyle.h"
#include "window/clientarea.h"
#include "window/encodedinput.h"
#include "window/filedrop.h"
#include "window/find.h"
#include "window/framehints.h"
#include "window/replace.h"
#include "window/utf8bar.h"

#include "window/charcodes.xpm"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

TForm1* Form1 = nullptr;

namespace {

// The client area as designed, and the places in it that the anchors keep.
constexpr int DesignWidth = 594;
constexpr int DesignHeight = 532;
constexpr QRect Memo2Place {0, 0, 594, 321};
constexpr QRect Memo1Place {0, 328, 594, 150};
constexpr QRect Button1Place {0, 488, 153, 25};
constexpr QRect Label1Place {264, 488, 50, 22};
constexpr QRect GroupBox1Place {320, 480, 274, 32};
constexpr int StatusBarHeight = 19;

// The label's place, grown to the left and about its vertical centre where
// its text needs more room than the layout gives, as it does in a wider
// font: the right edge stays clear of the radix group.
QRect FitToText(QRect designed, QSize text)
{
    const int width = std::max(designed.width(), text.width());
    const int height = std::max(designed.height(), text.height());
    return QRect(designed.right() + 1 - width, designed.top() + (designed.height() - height) / 2,
        width, height);
}

// The height the window's layout gives the menu bar at the designed width;
// some styles make it a pixel more than its size hint.
int MenuBarHeight(const QMenuBar& bar)
{
    const int forWidth = bar.heightForWidth(DesignWidth);
    return forWidth > 0 ? forWidth : bar.sizeHint().height();
}

// A right-anchored control keeps its distance from the right edge, and its
// vertical centre stays at the same fraction of the client height.
QRect RightAnchored(QRect designed, QSize client)
{
    const double centre = (designed.top() + designed.height() / 2.0) / DesignHeight;
    const int top = int(std::lround(centre * client.height() - designed.height() / 2.0));
    const int left = client.width() - (DesignWidth - designed.left());
    return QRect(left, top, designed.width(), designed.height());
}

// Scroll bars and the corner between them in button face, as on a classic
// desktop, not in the pane's colours.
void ClassicScrollBars(QAbstractScrollArea* pane)
{
    const std::initializer_list<QWidget*> parts {
        pane, pane->horizontalScrollBar(), pane->verticalScrollBar()};
    for (QWidget* part : parts) {
        QPalette palette = part->palette();
        palette.setColor(QPalette::Window, classic::ButtonFace);
        palette.setColor(QPalette::Button, classic::ButtonFace);
        palette.setColor(QPalette::WindowText, classic::ButtonText);
        part->setPalette(palette);
    }
    // Drawn whole by the classic style, a bar hides what lies beneath: a
    // bar repainted as typing widens the widest line repaints nothing else.
    for (QScrollBar* bar : {pane->horizontalScrollBar(), pane->verticalScrollBar()}) {
        bar->setStyle(ClassicStyle::shared());
        bar->setAttribute(Qt::WA_OpaquePaintEvent);
    }
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent)
    , OpenDialog1(std::make_unique<FileDialog>(FileDialog::Kind::Open, this))
    , SaveDialog1(std::make_unique<FileDialog>(FileDialog::Kind::Save, this))
    , text_(std::make_unique<TextDocument>())
{
    setWindowTitle(files::NoFileTitle);
    setWindowIcon(QIcon(QPixmap(charcodes_xpm)));
    setFont(classic::WindowFont());
    classic::SetColours(
        this, QPalette::Window, classic::ActiveCaption, QPalette::WindowText, classic::Silver);
    client_ = new ClientArea(this);
    client_->setAutoFillBackground(true);
    setCentralWidget(client_);
    createPanes();
    createButtonAndLabel();
    createRadixGroup();
    createStatusBar();
    createMenus();
    setTabOrders();
    connectControls();
    acceptFileDrops();
    layoutControls(QSize(DesignWidth, DesignHeight));

    fitFrame();
    move(190, -12);
    Memo1->setFocus();
    edge (&TForm1::FormCreate)();
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
    // The views of the text go while it is still there; Qt would delete the
    // child widgets only after the members, the text among them.
    encoded_.reset();
    delete FindDialog1;
    delete ReplaceDialog1;
    delete client_;
}

std::function<void()> TForm1::edge(void (TForm1::*handler)())
{
    return [this, handler] { ReportErrors([this, handler] { (this->*handler)(); }); };
}

void TForm1::drawClassic(QWidget* control)
{
    control->setStyle(ClassicStyle::shared());
}

void TForm1::createPanes()
{
    Memo2 = new OutputPane(client_);
    Memo2->setFrameShape(QFrame::NoFrame);
    Memo2->setFont(classic::ArialFont(15));
    classic::SetColours(
        Memo2, QPalette::Base, classic::Black, QPalette::Text, classic::ActiveBorder);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ClassicScrollBars(Memo2);

    Memo1 = new InputPane(*text_, client_);
    classic::SetColours(
        Memo1, QPalette::Base, classic::WindowColor, QPalette::Text, classic::Desktop);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ClassicScrollBars(Memo1);

    encoded_ = std::make_unique<EncodedInput>(*text_, convert::Radix::Dec);
    utf8Bar_ = new Utf8Bar(*Memo1, client_);
}

void TForm1::createButtonAndLabel()
{
    Button1 = new QPushButton(QStringLiteral("Перевести"), client_);
    classic::SetColours(
        Button1, QPalette::Button, classic::ButtonFace, QPalette::ButtonText, classic::ButtonText);
    // Enter presses a focused push button, as Space does; outside a dialog
    // Qt would leave Enter to the window.
    Button1->setAutoDefault(true);
    drawClassic(Button1);
    Button1->hide();

    Label1 = new QLabel(QStringLiteral("ASCII"), client_);
    QFont labelFont = classic::ArialFont(19);
    labelFont.setBold(true);
    labelFont.setUnderline(true);
    Label1->setFont(labelFont);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TForm1::createRadixGroup()
{
    GroupBox1 = new QGroupBox(QStringLiteral("DEC or HEX or BIN "), client_);
    drawClassic(GroupBox1);
    RadioButton1 = new QRadioButton(QStringLiteral("Dec"), GroupBox1);
    RadioButton1->setGeometry(121, 10, 49, 17);
    RadioButton2 = new QRadioButton(QStringLiteral("Hex"), GroupBox1);
    RadioButton2->setGeometry(177, 11, 49, 17);
    RadioButton3 = new QRadioButton(QStringLiteral("Bin"), GroupBox1);
    RadioButton3->setGeometry(225, 11, 41, 17);
    radixGroup_ = new QButtonGroup(this);
    radixGroup_->setExclusive(true);
    radixGroup_->addButton(RadioButton1, int(convert::Radix::Dec));
    radixGroup_->addButton(RadioButton2, int(convert::Radix::Hex));
    radixGroup_->addButton(RadioButton3, int(convert::Radix::Bin));
    for (QAbstractButton* button : radixGroup_->buttons()) {
        drawClassic(button);
        button->installEventFilter(this);
    }
}

void TForm1::createStatusBar()
{
    StatusBar1 = new QStatusBar(client_);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setAutoFillBackground(true);
    StatusBar1->setFont(classic::StatusFont());
    classic::SetColours(StatusBar1, QPalette::Window, classic::ButtonFace, QPalette::WindowText,
        classic::ButtonText);
    auto* panel = new QLabel(QStringLiteral("Строчка"), StatusBar1);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1->addWidget(panel, 1);
}

void TForm1::createMenus()
{
    // A classic menu bar: button face under black text, not the window's
    // colours, which it would inherit.
    classic::SetColours(menuBar(), QPalette::Window, classic::ButtonFace, QPalette::WindowText,
        classic::ButtonText);
    menuBar()->setAutoFillBackground(true);

    N1 = menuBar()->addMenu(QStringLiteral("файл"));
    N4 = N1->addAction(QStringLiteral("Открыть"));
    N5 = N1->addAction(QStringLiteral("Сохранить"));
    N6 = N1->addAction(QStringLiteral("Сохранить как..."));
    N8 = N1->addAction(QStringLiteral("Выход"));
    N8->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    N8->setShortcutContext(Qt::WindowShortcut);
    // What long work still hears while it keeps all other input away.
    N8->setMenuRole(QAction::QuitRole);
    Memo1->setPassThroughShortcut(N8->shortcut());
    N9 = N1->addAction(QStringLiteral("Новый"));

    N2 = menuBar()->addMenu(QStringLiteral("правка"));
    N7 = N2->addAction(QStringLiteral("Перевести в символы"));
    N10 = N2->addAction(QStringLiteral("Переводить срузу"));
    N10->setCheckable(true);
    N10->setChecked(true);
    N11 = N2->addAction(QStringLiteral("Найти…"));
    N11->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    N12 = N2->addAction(QStringLiteral("Найти далее"));
    N12->setShortcut(QKeySequence(Qt::Key_F3));
    N14 = N2->addAction(QStringLiteral("Заменить…"));
    N14->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    N13 = N2->addAction(QStringLiteral("Перейти к строке…"));
    N13->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    N15 = N2->addAction(QStringLiteral("Что за символ у курсора"));
    N15->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    findPrevious_ = new QAction(this);
    findPrevious_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    addAction(findPrevious_);

    // The shortcuts of finding work in the find dialog as well.
    FindDialog1 = new FindDialog(*text_, *Memo1, this);
    FindDialog1->addActions({N11, N12, N13, N14, findPrevious_});
    ReplaceDialog1 = new ReplaceDialog(*text_, *Memo1, this);
    ReplaceDialog1->addActions({N11, N12, N13, N14, findPrevious_});
}

void TForm1::setTabOrders()
{
    // The order of the layout's tab orders; Tab itself goes round the shorter
    // cycle of focusNextPrevChild.
    setTabOrder(Memo1, Memo2);
    setTabOrder(Memo2, RadioButton3);
    setTabOrder(RadioButton3, RadioButton1);
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, Button1);
}

void TForm1::connectControls()
{
    connect(Memo1, &InputPane::changed, this, edge(&TForm1::Memo1Change));
    connect(Memo1, &InputPane::caretMoved, this, [this] { markInputSelection(true); });
    connect(Memo2, &OutputPane::selectionChanged, this, &TForm1::outputSelectionChanged);
    connect(Memo1, &PaneView::tipAsked, this,
        [this](const QPoint& at, const QPoint& global) { showPaneTip(Memo1, at, global); });
    connect(Memo2, &PaneView::tipAsked, this,
        [this](const QPoint& at, const QPoint& global) { showPaneTip(Memo2, at, global); });
    // Which pane the user is in decides which of the two is framed.
    connect(Memo2, &PaneView::focusMoved, this, [this] { markInputSelection(false); });
    // A reader hears what the caret's character is.
    Memo1->setDescriber([this] { return CharacterTip(*text_, Memo1->caretPosition()); });
    connect(radixGroup_, &QButtonGroup::idToggled, this, &TForm1::radixToggled);
    connect(Button1, &QPushButton::clicked, this, edge(&TForm1::Button1Click));
    connect(client_, &ClientArea::resized, this, &TForm1::layoutControls);
    connect(
        utf8Bar_, &Utf8Bar::placementChanged, this, [this] { layoutControls(client_->size()); });

    connect(N4, &QAction::triggered, this, edge(&TForm1::N4Click));
    connect(N5, &QAction::triggered, this, edge(&TForm1::N5Click));
    connect(N6, &QAction::triggered, this, edge(&TForm1::N6Click));
    connect(N8, &QAction::triggered, this, edge(&TForm1::N8Click));
    connect(N9, &QAction::triggered, this, edge(&TForm1::N9Click));
    connect(N7, &QAction::triggered, this, edge(&TForm1::N7Click));
    connect(N11, &QAction::triggered, this, edge(&TForm1::N11Click));
    connect(N12, &QAction::triggered, this, edge(&TForm1::N12Click));
    connect(N13, &QAction::triggered, this, edge(&TForm1::N13Click));
    connect(N14, &QAction::triggered, this, edge(&TForm1::N14Click));
    connect(N15, &QAction::triggered, this, edge(&TForm1::N15Click));
    connect(findPrevious_, &QAction::triggered, this,
        [this] { FindDialog1->findNext(search::Direction::Backward); });
    // The menu flips the check mark itself; N10Click does the rest.
    connect(N10, &QAction::toggled, this, &TForm1::N10Click);
}

// A file dropped anywhere on the window is opened as Open opens it. The panes
// and their viewports get the filter too, as they would otherwise take a file
// drag as text.
void TForm1::acceptFileDrops()
{
    auto* drop = new FileDrop(this);
    setAcceptDrops(true);
    for (QObject* target : {static_cast<QObject*>(this), static_cast<QObject*>(Memo1),
             static_cast<QObject*>(Memo1->viewport()), static_cast<QObject*>(Memo2),
             static_cast<QObject*>(Memo2->viewport())})
        target->installEventFilter(drop);
    connect(drop, &FileDrop::dropped, this,
        [this](const QByteArray& path) { ReportErrors([&] { OpenFile(path); }); });
}

void TForm1::layoutControls(QSize client)
{
    // The UTF-8 bar, while it shows, takes the foot of the output pane,
    // which gets shorter rather than hidden: its lines still scroll into
    // sight, and the input pane and everything below keep their places.
    const int bar = utf8Bar_->isHidden() ? 0 : Utf8Bar::Height;
    Memo2->setGeometry(0, 0, client.width(), Memo2Place.height() - bar);
    utf8Bar_->setGeometry(0, Memo2Place.height() - bar, client.width(), bar);
    Memo1->setGeometry(0, Memo1Place.top(), client.width(), Memo1Place.height());
    Button1->setGeometry(Button1Place);
    Label1->setGeometry(RightAnchored(FitToText(Label1Place, Label1->sizeHint()), client));
    GroupBox1->setGeometry(RightAnchored(GroupBox1Place, client));
    StatusBar1->setGeometry(0, client.height() - StatusBarHeight, client.width(), StatusBarHeight);
}

void TForm1::fitFrame()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        FreeFrameSize(*this);
    else
        FixFrameSize(*this, QSize(DesignWidth, DesignHeight + MenuBarHeight(*menuBar())));
}

void TForm1::showEvent(QShowEvent* event)
{
    // The native window exists from here on, and is told the size hints
    // before it is mapped.
    fitFrame();
    QMainWindow::showEvent(event);
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange)
        fitFrame();
    QMainWindow::changeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    const bool onRadix = radixGroup_->id(qobject_cast<QAbstractButton*>(watched)) >= 0;
    if (!onRadix || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        stepRadix(1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        stepRadix(-1);
        return true;
    default:
        return false;
    }
}

bool TForm1::focusNextPrevChild(bool next)
{
    std::vector<QWidget*> cycle {Memo1, Memo2, radixButton(radix())};
    if (Button1->isVisible())
        cycle.push_back(Button1);

    QWidget* focused = focusWidget();
    // Any radix button stands for the checked one, its place in the cycle.
    if (radixGroup_->id(qobject_cast<QAbstractButton*>(focused)) >= 0)
        focused = radixButton(radix());
    const int count = int(cycle.size());
    int index = -1;
    for (int i = 0; i < count; ++i) {
        if (cycle[i] == focused)
            index = i;
    }
    const int target = index < 0 ? 0 : (index + (next ? 1 : count - 1)) % count;
    cycle[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TForm1::stepRadix(int step)
{
    const int next = (int(radix()) + step + 3) % 3;
    QRadioButton* button = radixButton(convert::Radix(next));
    button->setFocus(Qt::OtherFocusReason);
    button->setChecked(true);
}

QRadioButton* TForm1::radixButton(convert::Radix radix) const
{
    switch (radix) {
    case convert::Radix::Hex:
        return RadioButton2;
    case convert::Radix::Bin:
        return RadioButton3;
    case convert::Radix::Dec:
        break;
    }
    return RadioButton1;
}

void TForm1::radixToggled(int, bool checked)
{
    // Only the button that becomes checked raises the event.
    if (checked)
        edge (&TForm1::Memo1Change)();
}
