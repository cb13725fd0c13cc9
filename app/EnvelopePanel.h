#pragma once

#include <QWidget>

#include "Envelopes.h"

class SoundSession;

// The shown sound's amp, filter and mod envelopes and its two LFOs, drawn
// beside the template's controls. It follows every change of the shown
// sound (a slider's move, Randomize, Vary, undo, a load) and takes no focus,
// so the template's tab order stays as it is.
class EnvelopePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;

    EnvelopePanel(const SoundSession* session, QWidget* parent);

    // The curves the panel draws now.
    const picture::EnvelopePicture& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Follow();

    const SoundSession* m_session;
    picture::EnvelopePicture m_picture;
};
