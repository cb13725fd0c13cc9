/*
 * Computes the envelope curves once for each change of the shown sound and keeps them, so that a
 * repaint only draws.
 */
#include "EnvelopePanel.h"

#include <QPainter>

#include "PicturePaint.h"
#include "SoundSession.h"

EnvelopePanel::EnvelopePanel(const SoundSession* session, QWidget* parent)
    : QWidget(parent), m_session(session), m_picture(picture::EnvelopeGeometry(session->Shown().Values())) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    connect(session, &SoundSession::shownChanged, this, &EnvelopePanel::Follow);
    connect(session, &SoundSession::rowChanged, this, &EnvelopePanel::Follow);
}

// The picture is replaced before the repaint is asked for; update() only queues it, so several
// quick changes can share one repaint.
void EnvelopePanel::Follow() {
    m_picture = picture::EnvelopeGeometry(m_session->Shown().Values());
    update();
}

void EnvelopePanel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    picture::PaintEnvelopes(painter, QRectF(rect()).adjusted(4, 4, -4, -4), m_picture);
}
