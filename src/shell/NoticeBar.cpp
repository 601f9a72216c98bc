#include "shell/NoticeBar.h"

#include <QLabel>
#include <QPainter>

namespace {

// Takes the room there is and ends in "…" where that is too little, so it never widens the
// window nor is cut off unseen.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect room = contentsRect();
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }
};

} // namespace

NoticeBar::NoticeBar(QWidget* parent) : QToolBar(parent), text_(new ElidedLabel(this)) {
    setObjectName("NoticeBar");
    setMovable(false);
    setFloatable(false);
    text_->setObjectName("DeviceNotice");
    text_->setContentsMargins(4, 0, 4, 0);
    text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(text_);
    hide();
}

void NoticeBar::showNotice(const QString& text) {
    text_->setText(text);
    setToolTip(text);
    text_->setToolTip(text);
    setVisible(!text.isEmpty());
}
