#pragma once

#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "SoundCard.h"
#include "LibraryTypes.h"
#include "StatusLine.h"

class EvolveSession;
class QAbstractButton;
class QGridLayout;
class QLabel;
class QPushButton;
struct Candidate;
struct CandidateOutcome;

// One candidate of the generation: its card, its name, how many rows differ
// from the first parent, its rank when picked and a mark while the synth
// holds it. A click asks for a listen.
class EvolveTile : public QWidget {
    Q_OBJECT
public:
    EvolveTile(std::size_t index, QWidget* parent);

    void Show(const Candidate& candidate, int rank, bool held);
    // The two text lines as painted at the tile's width now.
    QString ShownNameLine() const;
    QString ShownDiffersLine() const;
    std::size_t Index() const { return m_index; }
    const QString& Name() const { return m_name; }
    // "5 rows differ"; "first pick, unchanged" for the parent again; empty
    // in a generation the run started with.
    const QString& Differs() const { return m_differs; }
    int Rank() const { return m_rank; }
    bool Held() const { return m_held; }

    // Wide enough for the widest number, a 16-character name and the longest
    // second line in the window's font; a narrower tile elides them.
    QSize sizeHint() const override;

signals:
    void clicked(std::size_t index);
    void focused(std::size_t index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::size_t m_index;
    picture::CardGeometry m_card;
    QString m_name;
    QString m_differs;
    int m_rank = 0;
    bool m_held = false;
};

// The Evolve window: the current generation of the run as a grid of tiles,
// and the run's commands. A click or the keys 1-9, 0 play a tile on the
// synth (keeping it in the library), Space picks the tile last played or
// focused, B breeds from the picks, R draws the generation anew, Backspace
// and Shift+Backspace walk the generations, Enter shows the tile in the main
// window. The run belongs to the main window: closing this keeps it.
class EvolveWindow : public QWidget {
    Q_OBJECT
public:
    // The Library window's selection now, first ranked first.
    using LibrarySelection = std::function<std::vector<SoundId>()>;

    // Borrows the run, which must outlive the window.
    EvolveWindow(EvolveSession& evolve, LibrarySelection selection, QWidget* parent = nullptr);

    void StartFromShown();
    void StartFromLibrary();
    void StartRandom();
    void Audition(std::size_t tile);
    void TogglePick();
    void Breed();
    void Retry();
    void More();
    void Back();
    void Forward();
    void Use();

    // The tile Space picks and Enter uses: the last one played or focused.
    std::optional<std::size_t> ChosenTile() const { return m_chosen; }
    const std::vector<EvolveTile*>& Tiles() const { return m_tiles; }
    QString StatusText() const { return m_status.Text(); }
    QString GenerationText() const;
    QPushButton* BreedButton() const { return m_breed; }
    QPushButton* UseButton() const { return m_use; }

private:
    void Refresh();
    void Say(const QString& text);
    void TellNotKept(const CandidateOutcome& outcome);
    QPushButton* AddButton(const QString& text, const QKeySequence& key, void (EvolveWindow::*run)());

    EvolveSession& m_evolve;
    LibrarySelection m_selection;
    std::vector<EvolveTile*> m_tiles;
    std::optional<std::size_t> m_chosen;
    std::optional<std::size_t> m_generationShown;
    QGridLayout* m_grid = nullptr;
    QLabel* m_generation = nullptr;
    QLabel* m_statusPane = nullptr;
    StatusLine m_status;
    QPushButton* m_breed = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_more = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QPushButton* m_use = nullptr;
};
