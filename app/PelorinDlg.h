#pragma once

#include <QDialog>
#include <QFont>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "DeviceChoice.h"
#include "StatusLine.h"

class DifferencesWindow;
class EnvelopePanel;
class EvolveSession;
class EvolveWindow;
class LibrarySounds;
class LibraryWindow;
class ListsWindow;
class MapWindow;
class SoundSession;
class Sound;
struct MorphSwitches;
class MidiMonitorWindow;
class MidiPortOpener;
class MorphSession;
class MorphWindow;
class PelorinCore;
class NameEdit;
class PanicButton;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollBar;
class QSlider;
class QStatusBar;
class QSpinBox;
class RowNameLabel;
class RowSlider;
class ScrollPane;
class WindowFrame;

// The main window: the scrolling parameter list on the left, the command
// buttons, the name box and the morph switches on the right, the Panic
// button, Quit, and a one-pane status bar.
class PelorinDlg : public QDialog {
    Q_OBJECT
public:
    // Control ids of the window's template.
    enum : int {
        IDC_QUIT = 2,
        IDC_SEND = 1001,
        IDC_RECEIVE = 1003,
        IDC_PANE = 1004,
        IDC_SCROLLBAR = 1005,
        IDC_RANDOMIZE = 1006,
        IDC_RANDOMIZE_SEND = 1007,
        IDC_NAME = 1008,
        IDC_PANIC = 1009,
        IDC_VELOCITY_MORPH = 1011,
        IDC_KEYBOARD_MORPH = 1012,
        IDC_ATOUCH_MORPH = 1014,
        IDC_WHEEL_MORPH = 1015,
    };

    // What the scroll bar asks for, as the window's scroll handler sees it.
    enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbTrack, Other };

    static constexpr int kStartWidth = 750;
    static constexpr int kStartHeight = 700;
    static constexpr int kMinWidth = 700;
    static constexpr int kMinHeight = 600;
    static constexpr int kStatusDelayMs = 1000;

    // A view of the program's sessions, which must outlive the window: the
    // commands go to them, and the window shows what they hold.
    explicit PelorinDlg(PelorinCore& core, QWidget* parent = nullptr);
    ~PelorinDlg() override;

    PelorinDlg(const PelorinDlg&) = delete;
    PelorinDlg& operator=(const PelorinDlg&) = delete;

    QWidget* GetDlgItem(int id) const;
    bool IsDlgButtonChecked(int id) const;

    // The five commands.
    void OnBnClickedReceive();
    void OnBnClickedSend();
    void OnBnClickedRandomize();
    void OnBnClickedRandomizeSend();
    void OnBnClickedPanic();

    virtual void SetReadyStatus();

    SoundSession& Session() const { return *m_session; }
    // The sound the window shows: the session's.
    const Sound& CurrentSound() const;
    // The row whose slider has the keyboard focus, or -1.
    int FocusedRow() const;

    // Vary and Vary & Send, with the amount of the Vary group.
    void OnVary();
    void OnVarySend();
    // The sets Sound > Randomize Like draws like: the starred sounds, the
    // Library window's selection, the sounds with a tag (a feature or a
    // category: `name`), or a list's sounds in its order.
    struct LikeSet {
        enum class Kind { Starred, Selection, Label, List };
        Kind kind = Kind::Starred;
        QString name;
    };
    // A sound like `set`; Randomize Like & Send draws like the set chosen last.
    void OnRandomizeLike(const LikeSet& set, bool send);
    // Asks which tag or list to draw like (its entries with their counts).
    void ChooseLikeSet(LikeSet::Kind kind);
    QSpinBox* VaryAmount() const { return m_varyAmount; }
    void OnPlay();

    // From the parameter pane.
    void OnPaneClicked(QPoint at);
    void OnPaneContextMenu(QPoint at, QPoint global);
    void EnterList();
    void LeaveList(bool forward);

    // Opens another library file for the session; the one in use stays when
    // it cannot be opened.
    bool OpenLibraryFile(const QString& path);
    // Library > Merge Library, Save a Repaired Copy and Back Up Now, after
    // their dialogs: the outcome in the status bar (and a failure in a box).
    bool MergeLibrary(const QString& path);
    bool SaveRepairedCopy(const QString& path);
    bool BackUpLibrary();
    // Library > Show Library and Star Current Sound.
    void ShowLibrary();
    LibraryWindow* LibraryWin() const { return m_libraryWindow; }
    // Library > Map.
    void ShowMap();
    MapWindow* MapWin() const { return m_mapWindow; }
    // Library > Lists, and the list the main window steps through: Next
    // and Previous load, send and play its sounds in order; the status bar
    // says where in the list they are.
    void ShowLists();
    ListsWindow* ListsWin() const { return m_listsWindow; }
    void StepList(bool next);
    // Library > Step Through List: which list Next and Previous go through.
    void ChooseStepList();
    // The library's sounds for the map and "More like this".
    LibrarySounds& Sounds() const;
    void StarCurrentSound();
    // Whether a library is open; when none is, says why (a tool window
    // of the library has nothing to show).
    bool LibraryOpenOrSay();
    // The shown sound's tags and category, in a dialog; the sound is kept
    // first when it is not yet.
    void EditShownTags();
    void OnBack();
    void OnForward();

    // Edit > Compare: the synth takes the reference, or the shown sound
    // again; the status bar says which it holds.
    void OnCompare();
    // Edit > Differences: the rows that differ from the reference.
    void ShowDifferences();
    DifferencesWindow* DifferencesWin() const { return m_differencesWindow; }
    // "3 differ" in the status bar; hidden when nothing does.
    QLabel* DifferenceCount() const { return m_diffCount; }
    const std::vector<RowNameLabel*>& NameLabels() const { return m_nameLabels; }
    // Sound > Morph: a slider between two sounds, heard as it moves.
    void ShowMorph();
    MorphWindow* MorphWin() const { return m_morphWindow; }

    // Files: a foreign or damaged one gets a message naming the problem and
    // changes nothing.
    bool OpenSoundFile(const QString& path);
    bool SaveSoundFile(const QString& path);
    // The sounds selected in the Library window, else the starred ones.
    bool ExportBank(const QString& path);

    // Shows a problem to the user (a message box captioned "Pelorin"); tests
    // put a function here that records it.
    using Warner = std::function<void(const QString& text)>;
    void SetWarner(Warner warn);
    // A fault with a message box of its own (the MIDI system's): the status
    // bar says it first, so that nothing behind the box reads "Ready".
    void Warn(const QString& text);

    // Ends the window as Quit, Escape and the close box do; a sound edited by
    // hand is kept first.
    void done(int result) override;

    // The parameter list.
    void LoadControlsFromPatch();
    void StoreControlsIntoPatch();
    void OnHScroll(QSlider* slider);
    void OnVScroll(ScrollCode code, int position);

    // What tests and the figures script look at.
    QString StatusText() const { return m_status.Text(); }
    // Whether the status shows a failure, which stays until the next command.
    bool StatusShowsFailure() const { return m_status.ShowsFailure(); }
    const QTimer& StatusTimer() const { return m_statusTimer; }
    QStatusBar* StatusBar() const { return m_statusBar; }
    const std::vector<RowSlider*>& Sliders() const { return m_sliders; }
    QLabel* ValueLabel(const QSlider* slider) const;
    const std::vector<QWidget*>& RowControls() const { return m_rowControls; }
    int ScrollPos() const { return m_scrollPos; }
    int ContentHeight() const { return m_contentHeight; }
    int PageHeight() const { return m_pageHeight; }
    // The template's pane corner in pixels (where the rows are anchored).
    QPoint RowOrigin() const { return {m_rowLeft, m_rowTop}; }
    // What holds the template's controls: all of the window but the menu bar
    // and, while shown, the envelope panel on the right.
    QWidget* TemplateArea() const { return m_area; }
    QMenuBar* MenuBar() const { return m_menuBar; }
    // View > Envelope Panel: the shown sound's envelopes and LFOs to the right
    // of the template's area; showing it widens the window by the panel and
    // moves no template control. The choice is kept in the settings.
    void ShowEnvelopePanel(bool shown);
    EnvelopePanel* EnvelopePanelWidget() const { return m_envelopePanel; }
    QAction* EnvelopePanelAction() const { return m_envelopePanelAction; }

    // Where MIDI > Choose Devices lists ports, and what is open now.
    void SetDevices(MidiPortOpener* ports, const DeviceChoice::Ports& chosen);
    // Sound > Evolve: the run's window beside this one. The run is this
    // window's, so closing the Evolve window keeps its generations.
    void ShowEvolve();
    EvolveSession& Evolve() const;
    EvolveWindow* EvolveWin() const { return m_evolveWindow; }
    // MIDI > Monitor: every message out and in, live, in a window of its own.
    void ShowMonitor();
    MidiMonitorWindow* Monitor() const { return m_monitor; }
    // MIDI > Verify After Send: Send then asks the synth what it holds.
    QAction* VerifyAfterSend() const { return m_verifyAfterSend; }
    // Lets the user pick other ports; the open ones are closed only once
    // the new ones are open, and stay when the user cancels.
    void OnChooseDevices();

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void CreateTemplateControls();
    void CreateMenus();
    void ShowShortcuts();
    MorphSwitches Morph() const;
    int RowAt(QPoint at) const;
    void FocusRow(int row);
    void ShowRowInView(int row);
    void ShowLocks();
    void ShowCompareMarks();
    void ShowRow(int row);
    void ShowName();
    void CreateVaryGroup();
    void LayOutVaryGroup();
    void EditNote();
    void ConnectSession();

    void TellLibraryProblem();
    void UpdateHistoryActions();
    void StepHistory(bool back);
    void FillRecentFiles(QMenu* menu);
    void OnOpen();
    void OnSaveAs();
    void OnExportBank();
    void OnOpenLibraryFile();
    void OnMergeLibrary();
    void OnSaveRepairedCopy();
    // A failed library step: the status bar and the warning box.
    void LibraryFailed(const QString& what, const std::string& why);
    void OnInitDialog();
    void BuildParameterRows();
    void UpdateScrollBar();
    void ScrollBy(int d);
    void RepaintPane();
    int ScrollRange() const;
    void OnScrollBarAction(int action);

    int MenuHeight() const;
    int PanelWidth() const;
    void FitMinimumSize();
    void LayOutTemplate();

    void ArmStatusTimer();
    void StatusTimerProc();
    // A sound chosen in the Library window or on the map, loaded as one
    // undo step; `send`: sent too, as Send sends.
    void LoadChosen(qint64 id, bool send, bool play = false);
    void SendShown(bool play);
    void RefreshLibraryWindow();
    void ShowOnSynth();

    PelorinCore& m_core;
    SoundSession* m_session;
    QLabel* m_onSynth = nullptr;  // what the synth holds, in the status bar's permanent area
    std::vector<QWidget*> m_rowControls;  // every row control; the pane owns them as their parent
    std::vector<RowSlider*> m_sliders;
    std::vector<RowNameLabel*> m_nameLabels;
    std::unordered_map<const QSlider*, QLabel*> m_valueLabels;
    int m_scrollPos = 0;
    int m_contentHeight = 0;
    int m_pageHeight = 0;
    MidiPortOpener* m_ports = nullptr;
    DeviceChoice::Ports m_devices;
    QMenuBar* m_menuBar = nullptr;
    QAction* m_chooseDevices = nullptr;
    QAction* m_verifyAfterSend = nullptr;
    QLabel* m_lockCount = nullptr;
    QLabel* m_diffCount = nullptr;
    DifferencesWindow* m_differencesWindow = nullptr;  // the window is its parent
    MorphWindow* m_morphWindow = nullptr;  // the window is its parent
    QWidget* m_varyGroup = nullptr;
    QSpinBox* m_varyAmount = nullptr;
    MidiMonitorWindow* m_monitor = nullptr;  // the window is its parent
    LibraryWindow* m_libraryWindow = nullptr;  // the window is its parent
    MapWindow* m_mapWindow = nullptr;          // the window is its parent
    ListsWindow* m_listsWindow = nullptr;      // the window is its parent
    EvolveWindow* m_evolveWindow = nullptr;    // the window is its parent
    LikeSet m_likeSet;  // what Randomize Like & Send draws like
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    Warner m_warn;
    QWidget* m_area = nullptr;  // the template's controls, under the menu bar
    EnvelopePanel* m_envelopePanel = nullptr;  // right of m_area while shown
    QAction* m_envelopePanelAction = nullptr;
    ScrollPane* m_pane = nullptr;
    QScrollBar* m_scrollBar = nullptr;
    QStatusBar* m_statusBar = nullptr;
    StatusLine m_status;
    QFont m_rowFont;
    NameEdit* m_nameEdit = nullptr;
    PanicButton* m_panicButton = nullptr;

    std::map<int, QWidget*> m_controls;
    QTimer m_statusTimer;
    int m_rowLeft = 0;
    int m_rowTop = 0;
    bool m_initialised = false;
    // The sizes the window is given are outer sizes: the frame the window
    // manager draws counts in (none offscreen or on a bare X server).
    WindowFrame* m_frame = nullptr;  // the window is its parent
};
