#include "PelorinDlg.h"

#include <QCheckBox>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QMenuBar>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QWheelEvent>

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <span>

#include "DialogUnits.h"
#include "ElidedLabel.h"
#include "EnvelopePanel.h"
#include "EvolveSession.h"
#include "EvolveWindow.h"
#include "LibraryService.h"
#include "LibrarySounds.h"
#include "LibraryWindow.h"
#include "MidiDeviceDlg.h"
#include "MidiMonitorWindow.h"
#include "MorphSession.h"
#include "MorphWindow.h"
#include "NameEdit.h"
#include "PanicButton.h"
#include "PelorinCore.h"
#include "ParamTable.h"
#include "RowNameLabel.h"
#include "RowSlider.h"
#include "ScrollPane.h"
#include "SessionSettings.h"
#include "SoundSession.h"
#include "WindowFrame.h"

static void InitPelorinResources() { Q_INIT_RESOURCE(pelorin); }

namespace {

const QString kWaitingText = QStringLiteral("Waiting for \"Dump One\"...");
const QString kSendingText = QStringLiteral("Sending...");
const QString kRandomizingText = QStringLiteral("Randomizing...");
const QString kPanicText = QStringLiteral("Panic !");

// The scroll bar takes no wheel of its own: the list scrolls by the window's
// wheel steps wherever the mouse is.
class PaneScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

struct TemplateControl {
    int id;
    int x, y, cx, cy;
};

// Positions in dialog units, in template (and tab) order.
constexpr TemplateControl kQuit{PelorinDlg::IDC_QUIT, 353, 360, 50, 16};
constexpr TemplateControl kSend{PelorinDlg::IDC_SEND, 329, 27, 74, 22};
constexpr TemplateControl kReceive{PelorinDlg::IDC_RECEIVE, 329, 3, 74, 22};
constexpr TemplateControl kPane{PelorinDlg::IDC_PANE, 7, 7, 213, 256};
constexpr TemplateControl kScrollBar{PelorinDlg::IDC_SCROLLBAR, 223, 7, 10, 256};
constexpr TemplateControl kRandomize{PelorinDlg::IDC_RANDOMIZE, 329, 74, 74, 22};
constexpr TemplateControl kRandomizeSend{PelorinDlg::IDC_RANDOMIZE_SEND, 329, 180, 74, 52};
constexpr TemplateControl kName{PelorinDlg::IDC_NAME, 329, 101, 74, 14};
constexpr TemplateControl kVelocity{PelorinDlg::IDC_VELOCITY_MORPH, 329, 119, 74, 10};
constexpr TemplateControl kKeyboard{PelorinDlg::IDC_KEYBOARD_MORPH, 329, 130, 74, 10};
constexpr TemplateControl kATouch{PelorinDlg::IDC_ATOUCH_MORPH, 329, 141, 74, 10};
constexpr TemplateControl kWheel{PelorinDlg::IDC_WHEEL_MORPH, 329, 152, 74, 10};
constexpr TemplateControl kPanic{PelorinDlg::IDC_PANIC, 356, 252, 47, 34};
constexpr int kTemplateWidth = 410;
constexpr int kTemplateHeight = 383;

// Row geometry inside the pane, in pixels.
constexpr int kRowPitch = 25;
constexpr int kRowInset = 5;
constexpr int kNameLeft = 5, kNameWidth = 200, kLabelHeight = 15;
constexpr int kSliderLeft = 210, kSliderWidth = 150, kSliderHeight = 20;
constexpr int kValueLeft = 365, kValueWidth = 25;
constexpr int kDescriptionLeft = 395, kDescriptionWidth = 800;
constexpr int kContentTail = 30;

QLabel* MakeRowLabel(const QString& text, int left, int top, int width, QWidget* pane) {
    auto* label = new QLabel(pane);
    // Descriptions are plain text; this also spares the rich-text guess.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setGeometry(left, top, width, kLabelHeight);
    return label;
}

}  // namespace

PelorinDlg::PelorinDlg(PelorinCore& core, QWidget* parent)
    : QDialog(parent), m_core(core), m_session(&core.Session()) {
    m_warn = [this](const QString& text) { QMessageBox::warning(this, QStringLiteral("Pelorin"), text); };
    setAcceptDrops(true);
    InitPelorinResources();
    setWindowTitle(QStringLiteral("Pelorin"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    CreateTemplateControls();
    CreateMenus();
    m_frame = new WindowFrame(this);
    // The panel starts as the settings left it; the window's first size
    // (OnInitDialog) and its minimum include it then.
    m_envelopePanel = new EnvelopePanel(m_session, this);
    m_envelopePanel->setVisible(m_envelopePanelAction->isChecked());
    FitMinimumSize();
    connect(m_pane, &ScrollPane::clicked, this, &PelorinDlg::OnPaneClicked);
    connect(m_pane, &ScrollPane::contextMenuAt, this, &PelorinDlg::OnPaneContextMenu);
    connect(m_pane, &ScrollPane::tabbedIn, this, &PelorinDlg::EnterList);
    ConnectSession();

    m_statusTimer.setSingleShot(true);
    m_statusTimer.setInterval(kStatusDelayMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &PelorinDlg::StatusTimerProc);
}

// The windows go before what they borrow: the Evolve run (a child made
// before the window) and the morph.
PelorinDlg::~PelorinDlg() {
    delete m_evolveWindow;
    delete m_morphWindow;
}

void PelorinDlg::ShowEvolve() {
    if (m_evolveWindow == nullptr) {
        // The Library window's selection as it is when a start asks for it.
        m_evolveWindow = new EvolveWindow(
            m_core.Evolve(),
            [this] { return m_libraryWindow != nullptr ? m_libraryWindow->SelectedIds() : std::vector<SoundId>{}; },
            this);
    }
    m_evolveWindow->show();
    m_evolveWindow->raise();
    m_evolveWindow->activateWindow();
}

void PelorinDlg::ShowMonitor() {
    if (m_monitor == nullptr) m_monitor = new MidiMonitorWindow(m_session->Monitor(), this);
    m_monitor->show();
    m_monitor->raise();
    m_monitor->activateWindow();
}

void PelorinDlg::CreateTemplateControls() {
    const DialogUnits units(font());
    m_area = new QWidget(this);
    m_area->resize(units.X(kTemplateWidth), units.Y(kTemplateHeight));
    resize(m_area->size());

    const auto place = [&](QWidget* control, const TemplateControl& at) {
        control->setGeometry(units.Rect(at.x, at.y, at.cx, at.cy));
        control->setObjectName(QString::number(at.id));
        m_controls[at.id] = control;
    };
    const auto button = [&](const char* text, const TemplateControl& at) {
        auto* b = new QPushButton(QString::fromLatin1(text), m_area);
        b->setAutoDefault(true);
        place(b, at);
        return b;
    };
    const auto checkBox = [&](const char* text, const TemplateControl& at) {
        auto* box = new QCheckBox(QString::fromLatin1(text), m_area);
        place(box, at);
        return box;
    };

    // Created in template order, which is the tab order.
    auto* quit = button("Quit", kQuit);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(button("Send", kSend), &QPushButton::clicked, this, &PelorinDlg::OnBnClickedSend);
    connect(button("Receive", kReceive), &QPushButton::clicked, this, &PelorinDlg::OnBnClickedReceive);

    m_pane = new ScrollPane(m_area);
    place(m_pane, kPane);
    m_scrollBar = new PaneScrollBar(Qt::Vertical, m_area);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    place(m_scrollBar, kScrollBar);
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, &PelorinDlg::OnScrollBarAction);

    connect(button("Randomize", kRandomize), &QPushButton::clicked, this, &PelorinDlg::OnBnClickedRandomize);
    auto* randomizeSend = button("placeholder", kRandomizeSend);
    randomizeSend->setDefault(true);
    connect(randomizeSend, &QPushButton::clicked, this, &PelorinDlg::OnBnClickedRandomizeSend);

    m_nameEdit = new NameEdit(m_area);
    place(m_nameEdit, kName);
    // What Send would make of the typed text is the shown sound's name.
    connect(m_nameEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_session->EditName(text.toUtf8().toStdString()); });
    checkBox("Velocity Morph", kVelocity);
    checkBox("Keyboard Morph", kKeyboard);
    checkBox("A.Touch Morph", kATouch);
    checkBox("Wheel Morph", kWheel);

    m_panicButton = new PanicButton(m_area);
    m_panicButton->setAutoDefault(true);
    m_panicButton->setAccessibleName(QStringLiteral("Panic"));
    place(m_panicButton, kPanic);
    connect(m_panicButton, &QPushButton::clicked, this, &PelorinDlg::OnBnClickedPanic);

    // After the template in the tab order: the list (entered at its first
    // visible row), then the Vary group.
    setTabOrder(m_panicButton, m_pane);
    CreateVaryGroup();
}

void PelorinDlg::CreateVaryGroup() {
    m_varyGroup = new QWidget(m_area);
    auto* label = new QLabel(QStringLiteral("&Vary by"), m_varyGroup);
    m_varyAmount = new QSpinBox(m_varyGroup);
    m_varyAmount->setObjectName(QStringLiteral("varyAmount"));
    m_varyAmount->setRange(1, 100);
    m_varyAmount->setSuffix(QStringLiteral(" %"));
    m_varyAmount->setValue(m_session->Settings().VaryAmount());
    connect(m_varyAmount, &QSpinBox::valueChanged, this, [this](int value) { m_session->Settings().SetVaryAmount(value); });
    label->setBuddy(m_varyAmount);
    auto* vary = new QPushButton(QStringLiteral("Vary"), m_varyGroup);
    vary->setObjectName(QStringLiteral("varyButton"));
    auto* varySend = new QPushButton(QStringLiteral("Vary && Send"), m_varyGroup);
    varySend->setObjectName(QStringLiteral("varySendButton"));
    for (QPushButton* b : {vary, varySend}) b->setAutoDefault(true);
    connect(vary, &QPushButton::clicked, this, &PelorinDlg::OnVary);
    connect(varySend, &QPushButton::clicked, this, &PelorinDlg::OnVarySend);
    setTabOrder(m_pane, m_varyAmount);
    setTabOrder(m_varyAmount, vary);
    setTabOrder(vary, varySend);
}

// In the free part of the button column, between the Panic button and Quit:
// a row for the amount and one for each button. Where the window is too
// short for that, the group is hidden (the Sound menu still has Vary).
void PelorinDlg::LayOutVaryGroup() {
    constexpr int kRow = 24;
    constexpr int kGap = 4;
    const QWidget* column = GetDlgItem(IDC_RANDOMIZE_SEND);
    const int top = m_panicButton->geometry().bottom() + 1 + 2 * kGap;
    const int room = GetDlgItem(IDC_QUIT)->y() - kGap - top;
    const int height = 3 * kRow + 2 * kGap;
    m_varyGroup->setVisible(room >= height);
    m_varyGroup->setGeometry(column->x(), top, column->width(), height);
    const int width = column->width();
    const QList<QWidget*> parts = m_varyGroup->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // label, amount, Vary, Vary & Send
    parts[0]->setGeometry(0, 0, width / 2 - kGap, kRow);
    parts[1]->setGeometry(width / 2, 0, width - width / 2, kRow);
    parts[2]->setGeometry(0, kRow + kGap, width, kRow);
    parts[3]->setGeometry(0, 2 * (kRow + kGap), width, kRow);
}

QWidget* PelorinDlg::GetDlgItem(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

bool PelorinDlg::IsDlgButtonChecked(int id) const {
    const auto* box = qobject_cast<const QCheckBox*>(GetDlgItem(id));
    return box != nullptr && box->checkState() == Qt::Checked;
}

void PelorinDlg::showEvent(QShowEvent* event) {
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
        if (!m_session->Library().Problem().empty()) QTimer::singleShot(0, this, [this] { TellLibraryProblem(); });
    }
    // Centres the window with the size it has now.
    QDialog::showEvent(event);
}

void PelorinDlg::OnInitDialog() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/pelorin/pelorin-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/pelorin/pelorin-32.png"), QSize(32, 32));
    setWindowIcon(icon);

    m_frame->ResizeOuter({kStartWidth + PanelWidth(), kStartHeight + MenuHeight()});

    m_panicButton->LoadBitmaps(QStringLiteral(":/pelorin/panic-raised.png"), QStringLiteral(":/pelorin/panic-pressed.png"));
    m_panicButton->setToolTip(QStringLiteral("Panic!"));

    m_statusBar = new QStatusBar(m_area);
    auto* statusPane = new ElidedLabel(m_statusBar);
    m_statusBar->addWidget(statusPane, 1);
    m_status.SetPane(statusPane);
    // Made first, placed last: the counts stay the bar's last labels.
    m_onSynth = new QLabel(m_statusBar);
    m_diffCount = new QLabel(m_statusBar);
    m_diffCount->setToolTip(QStringLiteral("Rows that differ from the reference (Edit > Differences)"));
    m_statusBar->addPermanentWidget(m_diffCount);
    m_lockCount = new QLabel(m_statusBar);
    m_statusBar->addPermanentWidget(m_lockCount);
    m_onSynth->setTextFormat(Qt::PlainText);
    m_onSynth->setObjectName(QStringLiteral("onSynth"));
    m_statusBar->addPermanentWidget(m_onSynth);
    m_statusBar->show();

    m_rowFont = QFont(QStringLiteral("Arial"));
    m_rowFont.setPixelSize(12);

    BuildParameterRows();
    ShowLocks();
    ShowCompareMarks();

    for (const int id : {IDC_VELOCITY_MORPH, IDC_KEYBOARD_MORPH, IDC_ATOUCH_MORPH, IDC_WHEEL_MORPH}) {
        auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id));
        box->setChecked(true);
        // The session breeds with them too (Evolve).
        connect(box, &QCheckBox::toggled, this, [this] { m_session->SetMorph(Morph()); });
    }
    m_session->SetMorph(Morph());
    ShowOnSynth();

    // The name box starts empty over the initial sound: that is the name a
    // Send would give it.
    m_nameEdit->LimitText(static_cast<int>(m_session->Settings().KeepNamesOnSend() ? nl3::kNameLength
                                                                                   : nl3::kTypedNameLength));
    m_session->SetStartName(m_nameEdit->text().toStdString());
    qobject_cast<QPushButton*>(GetDlgItem(IDC_RANDOMIZE_SEND))->setText(QStringLiteral("Randomize\n&&\nSend"));

    // Two growths of one pixel: each lays the window out, the second with
    // the pane and scroll bar already at their final tops.
    for (int pass = 0; pass < 2; ++pass) {
        resize(width() + 1, height() + 1);
        update();
    }
    // Where the frame comes only once the window is mapped, the sizes are
    // fitted to it then, and the window centred.
    m_frame->PlaceWhenShown(m_frame->OuterSize());

    ArmStatusTimer();
    GetDlgItem(IDC_QUIT)->setFocus(Qt::OtherFocusReason);
}

int PelorinDlg::MenuHeight() const { return m_menuBar != nullptr ? m_menuBar->sizeHint().height() : 0; }

void PelorinDlg::BuildParameterRows() {
    // The rows stay anchored at the pane's template corner, whatever the
    // layout does with the pane later.
    m_rowLeft = m_pane->x();
    m_rowTop = m_pane->y();
    constexpr int count = nl3::kParamCount;
    m_rowControls.reserve(static_cast<std::size_t>(count) * 4);
    m_sliders.reserve(static_cast<std::size_t>(count));
    m_nameLabels.reserve(static_cast<std::size_t>(count));

    // Built hidden: the rows appear with the pane in one go instead of one
    // show per control. Children take the row font from the pane.
    m_pane->hide();
    m_pane->setFont(m_rowFont);
    int y = m_rowTop;
    for (int i = 0; i < count; ++i) {
        const nl3::RowDef& p = nl3::kRows[static_cast<std::size_t>(i)];
        const std::int32_t shown = m_session->Shown().Value(i);
        const int top = y + kRowInset;
        auto* name = new RowNameLabel(QString::fromLatin1(p.name), m_pane);
        name->setGeometry(m_rowLeft + kNameLeft, top, kNameWidth, kLabelHeight);

        auto* slider = new RowSlider(p.minValue, p.maxValue, p.centre, m_pane);
        slider->setValue(shown);
        slider->setGeometry(m_rowLeft + kSliderLeft, top, kSliderWidth, kSliderHeight);

        QLabel* value = MakeRowLabel(QString::number(shown), m_rowLeft + kValueLeft, top, kValueWidth, m_pane);
        QLabel* description =
            MakeRowLabel(QString::fromLatin1(p.description), m_rowLeft + kDescriptionLeft, top, kDescriptionWidth, m_pane);

        m_rowControls.insert(m_rowControls.end(), {name, slider, value, description});
        m_sliders.push_back(slider);
        m_nameLabels.push_back(name);
        connect(slider, &RowSlider::StepRow, this, [this, i](int delta) { FocusRow(i + delta); });
        connect(slider, &RowSlider::FocusChanged, name, &RowNameLabel::SetCurrent);
        connect(slider, &RowSlider::LeaveList, this, &PelorinDlg::LeaveList);
        m_valueLabels[slider] = value;
        // The user's move is the shown sound's value at once (loading blocks
        // this, as the label shows the loaded value itself); the moves of a
        // drag merge into one undo step.
        connect(slider, &QSlider::valueChanged, this, [this, slider, i] {
            OnHScroll(slider);
            m_session->EditRow(i, slider->value());
        });
        y += kRowPitch;
    }
    m_contentHeight = y + kContentTail;
    m_pane->show();
}

QLabel* PelorinDlg::ValueLabel(const QSlider* slider) const {
    const auto found = m_valueLabels.find(slider);
    return found == m_valueLabels.end() ? nullptr : found->second;
}

void PelorinDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The menu bar takes the top; the template's controls keep the rest,
    // laid out as if it were the whole window.
    const int menuHeight = MenuHeight();
    if (m_menuBar != nullptr) m_menuBar->setGeometry(0, 0, width(), menuHeight);
    const int areaWidth = width() - PanelWidth();
    m_area->setGeometry(0, menuHeight, areaWidth, height() - menuHeight);
    if (m_envelopePanel != nullptr) m_envelopePanel->setGeometry(areaWidth, menuHeight, PanelWidth(), height() - menuHeight);
    LayOutTemplate();
}

int PelorinDlg::PanelWidth() const {
    return m_envelopePanel != nullptr && !m_envelopePanel->isHidden() ? EnvelopePanel::kWidth : 0;
}

void PelorinDlg::FitMinimumSize() { m_frame->SetMinimumOuter({kMinWidth + PanelWidth(), kMinHeight + MenuHeight()}); }

void PelorinDlg::ShowEnvelopePanel(bool shown) {
    {
        const QSignalBlocker blocker(m_envelopePanelAction);
        m_envelopePanelAction->setChecked(shown);
    }
    m_session->Settings().SetPanelShown(QStringLiteral("envelopes"), shown);
    if (shown == !m_envelopePanel->isHidden()) return;
    // The window grows or shrinks by the panel on the right, so the
    // template's area keeps its size and none of its controls moves.
    const QSize outer = m_frame->OuterSize() + QSize(shown ? EnvelopePanel::kWidth : -EnvelopePanel::kWidth, 0);
    m_envelopePanel->setVisible(shown);
    if (shown) {
        m_frame->ResizeOuter(outer);
        FitMinimumSize();
        // Grown past the screen's right edge, the window moves left so the
        // panel shows whole (never past the left edge).
        if (const QScreen* screen = this->screen(); screen != nullptr && isVisible()) {
            const QRect work = screen->availableGeometry();
            const int over = x() + m_frame->Margins().left() + width() + m_frame->Margins().right() - (work.x() + work.width());
            if (over > 0) move(std::max(work.x(), x() - over), y());
        }
    } else {
        FitMinimumSize();
        m_frame->ResizeOuter(outer);
    }
}

void PelorinDlg::LayOutTemplate() {
    if (m_contentHeight == 0) return;

    const int barHeight = m_statusBar->sizeHint().height();
    m_statusBar->setGeometry(0, m_area->height() - barHeight, m_area->width(), barHeight);
    const int right = m_statusBar->x() + m_statusBar->width();
    const int bottom = m_statusBar->y();

    for (const int id : {IDC_RECEIVE, IDC_SEND, IDC_RANDOMIZE, IDC_NAME, IDC_VELOCITY_MORPH, IDC_KEYBOARD_MORPH,
                         IDC_ATOUCH_MORPH, IDC_WHEEL_MORPH, IDC_PANIC, IDC_RANDOMIZE_SEND}) {
        QWidget* control = GetDlgItem(id);
        const int inset = id == IDC_PANIC ? 35 : 5;
        control->move(right - control->width() - inset, control->y());
    }

    const int columnWidth = GetDlgItem(IDC_RANDOMIZE_SEND)->width();
    m_pane->setGeometry(5, 5, right - 20 - columnWidth - m_scrollBar->width(), bottom - 5 - m_pane->y());
    m_scrollBar->setGeometry(m_pane->x() + m_pane->width() + 2, 5, m_scrollBar->width(), bottom - 5 - m_scrollBar->y());

    m_pageHeight = m_area->height();
    UpdateScrollBar();

    QWidget* quit = GetDlgItem(IDC_QUIT);
    quit->move(right - 5 - quit->width(), bottom - 5 - quit->height());
    LayOutVaryGroup();
}

void PelorinDlg::UpdateScrollBar() {
    // The highest position a Windows scroll bar lets the thumb reach is
    // maximum - page + 1, i.e. one past the range the arrows reach; Qt's
    // maximum is that position itself.
    const QSignalBlocker blocker(m_scrollBar);
    m_scrollBar->setPageStep(std::max(1, m_pageHeight));
    m_scrollBar->setRange(0, std::max(0, ScrollRange() + 1));
    m_scrollBar->setValue(m_scrollPos);
}

int PelorinDlg::ScrollRange() const { return m_contentHeight - m_pageHeight; }

void PelorinDlg::ScrollBy(int d) {
    m_scrollPos += d;
    m_scrollBar->setValue(m_scrollPos);
    m_pane->scroll(0, -d);
}

void PelorinDlg::RepaintPane() { m_pane->repaint(); }

void PelorinDlg::OnScrollBarAction(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: OnVScroll(ScrollCode::LineUp, 0); break;
    case QAbstractSlider::SliderSingleStepAdd: OnVScroll(ScrollCode::LineDown, 0); break;
    case QAbstractSlider::SliderPageStepSub: OnVScroll(ScrollCode::PageUp, 0); break;
    case QAbstractSlider::SliderPageStepAdd: OnVScroll(ScrollCode::PageDown, 0); break;
    case QAbstractSlider::SliderMove: OnVScroll(ScrollCode::ThumbTrack, m_scrollBar->sliderPosition()); break;
    default: OnVScroll(ScrollCode::Other, 0); break;
    }
    // Qt has already taken its own step; the position is ours.
    m_scrollBar->setValue(m_scrollPos);
}

void PelorinDlg::OnVScroll(ScrollCode code, int position) {
    const int range = ScrollRange();
    const int line = std::max(range / 20, 5);
    const int page = std::max(range / 10, 5);
    switch (code) {
    case ScrollCode::LineUp:
    case ScrollCode::PageUp:
        if (m_scrollPos <= 0) return;
        ScrollBy(-std::min(code == ScrollCode::LineUp ? line : page, m_scrollPos));
        break;
    case ScrollCode::LineDown:
    case ScrollCode::PageDown:
        if (m_scrollPos >= range) return;
        ScrollBy(std::min(code == ScrollCode::LineDown ? line : page, range - m_scrollPos));
        break;
    case ScrollCode::ThumbTrack: ScrollBy(position - m_scrollPos); break;
    case ScrollCode::Other: return;
    }
    RepaintPane();
}

void PelorinDlg::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    const int range = ScrollRange();
    const int step = std::max(range / 100, 5);
    // A zero vertical delta is a sideways wheel or the start or end of a
    // touchpad gesture, not a turn away from the user.
    if (delta < 0) {
        if (m_scrollPos < range) ScrollBy(std::min(step, range - m_scrollPos));
    } else if (delta > 0) {
        if (m_scrollPos > 0) ScrollBy(-std::min(step, m_scrollPos));
    }
    RepaintPane();
    event->accept();
}

const Sound& PelorinDlg::CurrentSound() const { return m_session->Shown(); }

void PelorinDlg::LoadControlsFromPatch() {
    for (std::size_t i = 0; i < m_sliders.size(); ++i) ShowRow(static_cast<int>(i));
    ShowName();
}

void PelorinDlg::ShowRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_sliders.size()) return;
    const std::int32_t value = m_session->Shown().Value(row);
    RowSlider* slider = m_sliders[static_cast<std::size_t>(row)];
    {
        // The label shows the value itself, also where the slider has to
        // stop at the end of its range.
        const QSignalBlocker blocker(slider);
        slider->setValue(value);
    }
    if (QLabel* label = ValueLabel(slider)) label->setText(QString::number(value));
}

void PelorinDlg::ShowName() {
    const bool keepNames = m_session->Settings().KeepNamesOnSend();
    m_nameEdit->LimitText(static_cast<int>(keepNames ? nl3::kNameLength : nl3::kTypedNameLength));
    m_nameEdit->SetLoadedText(QString::fromLatin1(m_session->Shown().Name()));
}

// The sliders are the shown sound's values at every move; the session holds
// them already.
void PelorinDlg::StoreControlsIntoPatch() {
    for (std::size_t i = 0; i < m_sliders.size(); ++i) m_session->EditRow(static_cast<int>(i), m_sliders[i]->value());
}

void PelorinDlg::OnHScroll(QSlider* slider) {
    if (QLabel* label = ValueLabel(slider)) label->setText(QString::number(slider->value()));
}

void PelorinDlg::SetReadyStatus() { m_status.Ready(); }

void PelorinDlg::ArmStatusTimer() { m_statusTimer.start(); }

void PelorinDlg::StatusTimerProc() {
    m_statusTimer.stop();
    SetReadyStatus();
}

void PelorinDlg::ConnectSession() {
    connect(&Sounds(), &LibrarySounds::changed, this, &PelorinDlg::RefreshLibraryWindow);
    connect(m_session, &SoundSession::synthChanged, this, &PelorinDlg::ShowOnSynth);
    connect(m_session, &SoundSession::shownChanged, this, [this] {
        if (m_libraryWindow != nullptr && m_libraryWindow->ShownRelated() == LibraryWindow::Related::MoreLikeThis)
            RefreshLibraryWindow();
    });
    connect(m_session, &SoundSession::shownChanged, this, &PelorinDlg::LoadControlsFromPatch);
    connect(m_session, &SoundSession::rowChanged, this, &PelorinDlg::ShowRow);
    connect(m_session, &SoundSession::historyChanged, this, &PelorinDlg::UpdateHistoryActions);
    connect(m_session, &SoundSession::locksChanged, this, &PelorinDlg::ShowLocks);
    for (auto signal : {&SoundSession::shownChanged, &SoundSession::nameChanged, &SoundSession::referenceChanged})
        connect(m_session, signal, this, &PelorinDlg::ShowCompareMarks);
    connect(m_session, &SoundSession::rowChanged, this, &PelorinDlg::ShowCompareMarks);
    connect(m_session, &SoundSession::keepFailed, this, [this](const QString& reason) {
        m_status.AddFailure(QStringLiteral("not kept in the library: ") + reason);
    });
    LibraryService& library = m_session->Library();
    connect(&library, &LibraryService::soundsAdded, this, [this] {
        // The day's backup is made before the first store: a failure is said once.
        if (const std::string problem = m_session->Library().TakeBackupProblem(); !problem.empty())
            m_status.AddFailure(QString::fromStdString(problem));
    });
    // What the check beside the window found, and a day's backup that failed.
    connect(&library, &LibraryService::turnedReadOnly, this, [this] {
        if (isVisible()) TellLibraryProblem();
    });
    connect(&library, &LibraryService::backupFailed, this,
            [this](const QString& reason) { m_status.AddFailure(QStringLiteral("No backup today: ") + reason); });
    connect(&library, &LibraryService::closing, this, [this] {
        delete m_libraryWindow;
        m_libraryWindow = nullptr;
    });
    connect(&library, &LibraryService::replaced, this, [this] {
        if (!m_session->Library().Problem().empty() && isVisible()) TellLibraryProblem();
    });
}

LibrarySounds& PelorinDlg::Sounds() const { return m_core.Sounds(); }
EvolveSession& PelorinDlg::Evolve() const { return m_core.Evolve(); }

// Which sound the synth holds, for as long as it holds it: after Compare
// nobody can otherwise tell the reference from their own sound.
void PelorinDlg::ShowOnSynth() {
    const SynthSound& held = m_session->OnSynth();
    QString text = QStringLiteral("On the synth: unknown");
    if (held.sound) {
        QString part;
        switch (held.role) {
            case SynthRole::Shown:
                break;
            case SynthRole::Reference:
                part = QStringLiteral(" (the reference)");
                break;
            case SynthRole::EvolveTile:
                part = QStringLiteral(" (Evolve tile %1)").arg(held.detail);
                break;
            case SynthRole::Morph:
                part = QStringLiteral(" (Morph %1 %)").arg(held.detail);
                break;
            case SynthRole::List:
                part = QStringLiteral(" (list sound %1)").arg(held.detail);
                break;
        }
        text = QStringLiteral("On the synth: ") + QString::fromStdString(held.sound->Name()).trimmed() + part;
    }
    m_onSynth->setToolTip(text);
    // A long name never pushes the status text out: the whole line is the tooltip.
    m_onSynth->setText(m_onSynth->fontMetrics().elidedText(text, Qt::ElideMiddle, 260));
}

MorphSwitches PelorinDlg::Morph() const {
    return {IsDlgButtonChecked(IDC_WHEEL_MORPH), IsDlgButtonChecked(IDC_ATOUCH_MORPH),
            IsDlgButtonChecked(IDC_VELOCITY_MORPH), IsDlgButtonChecked(IDC_KEYBOARD_MORPH)};
}

void PelorinDlg::SetDevices(MidiPortOpener* ports, const DeviceChoice::Ports& chosen) {
    m_ports = ports;
    m_devices = chosen;
    m_chooseDevices->setEnabled(m_ports != nullptr);
}

void PelorinDlg::OnChooseDevices() {
    if (m_ports == nullptr) return;
    MidiDeviceDlg devices(*m_ports, this, MidiDeviceDlg::Opened::WhileRunning);
    devices.Preselect(m_devices.input, m_devices.output);
    if (devices.exec() != QDialog::Accepted) return;
    std::unique_ptr<MidiOutDevice> out = devices.TakeOutput();
    std::unique_ptr<MidiInDevice> in = devices.TakeInput();
    // The dialog has said what failed; the ports in use stay.
    if (!out || !in) {
        m_status.Fail(QStringLiteral("MIDI devices not changed"));
        ArmStatusTimer();
        return;
    }
    m_session->ReplaceDevices(std::move(out), std::move(in));
    m_devices = {devices.ChosenInput(), devices.ChosenOutput()};
    DeviceChoice::Save(m_devices);
    m_status.Show(QStringLiteral("MIDI: ") + QString::fromStdString(m_devices.input.label) + QStringLiteral(" / ") +
                  QString::fromStdString(m_devices.output.label));
    ArmStatusTimer();
}

void PelorinDlg::OnBnClickedReceive() {
    m_status.Busy(kWaitingText);
    m_status.Received(m_session->Receive());
    ArmStatusTimer();
}

void PelorinDlg::OnBnClickedSend() { SendShown(false); }

// With `play`, the note follows the send (a double click on the map is to
// hear the sound), unless Play After Send has played it already.
void PelorinDlg::SendShown(bool play) {
    m_status.Busy(kSendingText);
    SendReport report = m_session->Send();
    if (play && report.Ok() && !report.played) report.played = m_session->Play();
    m_status.Sent(report);
    ArmStatusTimer();
}

void PelorinDlg::OnBnClickedRandomize() {
    m_status.Show(kRandomizingText);
    m_session->Randomize(Morph());
    ArmStatusTimer();
}

void PelorinDlg::OnVary() {
    m_status.Show(kRandomizingText);
    m_session->Vary(m_varyAmount->value(), Morph());
    ArmStatusTimer();
}

void PelorinDlg::OnBnClickedRandomizeSend() {
    m_status.Show(kRandomizingText);
    m_status.Busy(kSendingText);
    m_status.Sent(m_session->RandomizeSend(Morph()));
    ArmStatusTimer();
}

void PelorinDlg::OnVarySend() {
    m_status.Show(kRandomizingText);
    m_status.Busy(kSendingText);
    m_status.Sent(m_session->VarySend(m_varyAmount->value(), Morph()));
    ArmStatusTimer();
}

void PelorinDlg::ChooseLikeSet(LikeSet::Kind kind) {
    LibraryService& library = m_session->Library();
    QStringList entries;
    QStringList names;
    if (kind == LikeSet::Kind::List) {
        if (const LibraryResult<std::vector<SoundListInfo>> lists = library.Lists())
            for (const SoundListInfo& list : *lists) {
                names << QString::fromStdString(list.name);
                entries << QStringLiteral("%1 (%2)").arg(names.back()).arg(list.count);
            }
    } else if (const LibraryResult<std::vector<LabelCount>> labels = library.LabelCounts()) {
        for (const LabelCount& label : *labels) {
            names << QString::fromStdString(label.name);
            entries << QStringLiteral("%1 (%2)").arg(names.back()).arg(label.count);
        }
    }
    const QString what = kind == LikeSet::Kind::List ? QStringLiteral("list") : QStringLiteral("tag, feature or category");
    if (entries.isEmpty()) {
        m_status.Fail(QStringLiteral("Randomize Like: the library has no %1 yet").arg(what));
        ArmStatusTimer();
        return;
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("Randomize Like"),
                                                 QStringLiteral("Draw sounds like the sounds of this %1:").arg(what),
                                                 entries, std::max(0, static_cast<int>(names.indexOf(m_likeSet.name))),
                                                 false, &ok);
    if (!ok) return;
    OnRandomizeLike({kind, names.value(static_cast<int>(entries.indexOf(chosen)))}, false);
}

void PelorinDlg::OnRandomizeLike(const LikeSet& like, bool send) {
    m_likeSet = like;
    LibraryService& library = m_session->Library();
    LibraryResult<std::vector<SoundId>> set = std::vector<SoundId>{};
    QString which;
    switch (like.kind) {
        case LikeSet::Kind::Starred:
            // Newest first, as `pelorin-cli randomize --like-starred` takes them.
            set = library.StarredIds();
            which = QStringLiteral("the starred sounds");
            break;
        case LikeSet::Kind::Selection:
            if (m_libraryWindow != nullptr) set = m_libraryWindow->SelectedIds();
            which = QStringLiteral("the Library selection");
            break;
        case LikeSet::Kind::Label: {
            // Newest first, as `pelorin-cli randomize --like-tag` takes them:
            // the model is a function of the set in its order.
            ListQuery query;
            query.labels = {like.name.toStdString()};
            set = library.FoundIds(query);
            which = QStringLiteral("the sounds tagged %1").arg(like.name);
            break;
        }
        case LikeSet::Kind::List:
            set = library.ListSounds(like.name.toStdString());
            which = QStringLiteral("the list %1").arg(like.name);
            break;
    }
    if (!set) {
        m_status.Fail(QStringLiteral("Like %1: %2").arg(which, QString::fromStdString(set.error().message)));
        ArmStatusTimer();
        return;
    }
    const QString named = QStringLiteral("Like %1 (%2)").arg(which).arg(set->size());
    m_status.Show(named + QStringLiteral(": randomizing..."));
    const SoundSession::LikeOutcome outcome = m_session->RandomizeLike(*set, m_varyAmount->value(), Morph(), send);
    if (!outcome.drawn) {
        m_status.Fail(named + QStringLiteral(": ") + QString::fromStdString(outcome.drawn.error().message));
    } else if (outcome.sent) {
        m_status.Sent(*outcome.sent);
    } else {
        m_status.Show(named + QStringLiteral(": ") + QString::fromStdString(m_session->Shown().Name()).trimmed());
    }
    ArmStatusTimer();
}

void PelorinDlg::OnPlay() {
    m_status.Busy(QStringLiteral("Playing..."));
    m_status.Played(m_session->Play());
    ArmStatusTimer();
}

void PelorinDlg::OnBnClickedPanic() {
    m_status.Busy(kPanicText);
    m_status.Panicked(m_session->Panic([this](SynthExchange::PanicStep step) {
        m_status.Busy(step == SynthExchange::PanicStep::Waiting ? kWaitingText : kPanicText);
    }));
    ArmStatusTimer();
}
