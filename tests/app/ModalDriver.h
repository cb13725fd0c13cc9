#pragma once

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// Drives modal windows from inside their exec(): each step waits until a
// modal window is up (and is not the one the previous step handled), then
// acts on it. Steps run in order; a step that is never reached leaves
// Pending() above zero.
class ModalDriver {
public:
    using Step = std::function<void(QWidget* modal)>;

    explicit ModalDriver(std::vector<Step> steps) : m_steps(std::move(steps)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    std::size_t Pending() const { return m_steps.size() - m_next; }

private:
    void Poll() {
        if (m_next >= m_steps.size()) {
            m_timer.stop();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == m_last || !modal->isVisible()) return;
        m_last = modal;
        // Act outside this timer's slot: a step that opens another modal
        // window blocks in it, and Qt does not fire a timer inside its own
        // slot.
        QTimer::singleShot(0, modal, [step = m_steps[m_next++], modal] { step(modal); });
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QPointer<QWidget> m_last;  // a later window may come up at the same address
    QTimer m_timer;
};

// Picks the entry whose text contains `name`; false when there is none.
inline bool SelectEntry(QComboBox* combo, const QString& name) {
    if (combo == nullptr) return false;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).contains(name)) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}
