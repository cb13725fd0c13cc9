#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "LibraryTypes.h"
#include "Sound.h"

class MorphSession;
struct ExchangeResult;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class SoundSession;

// The Morph window: two sounds, A and B, and a slider between them. Moving
// the slider puts the sound at that point on the synth as fast as the cable
// allows; Use shows it in the main window.
class MorphWindow : public QWidget {
    Q_OBJECT
public:
    // The Library window's selection, when there is one.
    using Selection = std::function<std::vector<SoundId>()>;

    // Borrows both sessions, which must outlive the window.
    MorphWindow(SoundSession& session, MorphSession& morph, Selection selection, QWidget* parent = nullptr);

    QSlider* Slider() const { return m_slider; }
    QPushButton* UseButton() const { return m_use; }
    QString StatusText() const;
    QString AText() const;
    QString BText() const;

    // What the Set menus do, also for tests.
    void SetFromShown(bool a);
    void SetFromHistory(bool a, std::size_t entry);
    // False, with the reason in the status line, when the Library window
    // has no selection or the sound cannot be read.
    bool SetFromLibrary(bool a);

private:
    void FillSetMenu(QMenu* menu, bool a);
    void ShowSounds();
    void ShowNames();
    QString Describe(const std::optional<Sound>& sound, const QString& from) const;
    void ShowSent(int position, const ExchangeResult& result);
    void Play();

    SoundSession& m_session;
    MorphSession& m_morph;
    Selection m_selection;
    QLabel* m_a = nullptr;
    QLabel* m_b = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_position = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_use = nullptr;
};
