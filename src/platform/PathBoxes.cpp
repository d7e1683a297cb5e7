// Path boxes and captions that elide their path in the middle, the whole path in the tooltip.
#include "platform/PathBoxes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOption>
#include <QStylePainter>

#include <algorithm>

namespace {

// The horizontal and vertical margins QLineEdit keeps around its text.
constexpr int EditMarginX = 2;
constexpr int EditMarginY = 1;
// The narrowest a path box or caption asks to be, in average characters: room for a drive and a name.
constexpr int MinimumPathChars = 12;

int MinimumPathWidth(const QFontMetrics& metrics)
{
    return metrics.averageCharWidth() * MinimumPathChars;
}

} // namespace

QString ElidePath(const QFontMetrics& metrics, const QString& path, int width)
{
    return metrics.elidedText(path, Qt::ElideMiddle, std::max(width, 0));
}

void SetPathText(QLineEdit* edit, const QString& path)
{
    if (path.size() > edit->maxLength())
        edit->setMaxLength(int(path.size()));
    edit->setText(path);
}

QRect ComboLabelRoom(const QComboBox& box)
{
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    option.subControls = QStyle::SC_All;
    option.currentText = box.currentText();
    if (box.currentIndex() >= 0)
        option.currentIcon = box.itemIcon(box.currentIndex());
    option.iconSize = box.iconSize();
    QRect room =
        box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
    // The style draws the label a pixel in from each side, after the icon and its gap.
    room.adjust(1, 0, -1, 0);
    if (!option.currentIcon.isNull())
        room.setLeft(room.left() + option.iconSize.width() + 4);
    return room;
}

TPathLineEdit::TPathLineEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { setToolTip(text); });
}

QRect TPathLineEdit::textRoom() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, this)
        .marginsRemoved(textMargins())
        .adjusted(EditMarginX, EditMarginY, -EditMarginX, -EditMarginY);
}

QString TPathLineEdit::shownText() const
{
    if (hasFocus() || echoMode() != Normal)
        return text();
    return ElidePath(fontMetrics(), text(), textRoom().width());
}

void TPathLineEdit::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Not focused and wider than the room: the panel as the style draws it, the elided text on it.
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(textRoom(),
                     int((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine),
                     shown);
}

TPathComboBox::TPathComboBox(QWidget* parent) : QComboBox(parent)
{
    // The box asks for its widest entry, yet may be narrower and elide; the list shows the middle elided too
    // where even the screen is too narrow.
    setSizeAdjustPolicy(AdjustToContents);
    view()->setTextElideMode(Qt::ElideMiddle);
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) { setToolTip(text); });
}

void TPathComboBox::setPathEditable()
{
    setLineEdit(new TPathLineEdit(this));
}

QString TPathComboBox::shownText() const
{
    if (const auto* edit = qobject_cast<const TPathLineEdit*>(lineEdit()))
        return edit->shownText();
    if (isEditable())
        return currentText();
    return ElidePath(fontMetrics(), currentText(), ComboLabelRoom(*this).width());
}

QSize TPathComboBox::minimumSizeHint() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QFontMetrics metrics = fontMetrics();
    const QSize content(MinimumPathWidth(metrics), QComboBox::minimumSizeHint().height());
    const QSize box = style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, this);
    return {std::min(box.width(), QComboBox::minimumSizeHint().width()),
            QComboBox::minimumSizeHint().height()};
}

void TPathComboBox::showPopup()
{
    // The list as wide as its widest entry, within the screen the box is on.
    const QFontMetrics metrics = view()->fontMetrics();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    const int frame = 2 * view()->frameWidth() + view()->verticalScrollBar()->sizeHint().width() +
                      style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view()) * 2 + 8;
    const QScreen* on = screen();
    const int room = on ? on->availableGeometry().width() : widest + frame;
    view()->setMinimumWidth(std::min(widest + frame, room));
    QComboBox::showPopup();
}

void TPathComboBox::paintEvent(QPaintEvent* event)
{
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    // As QComboBox draws itself, with the label's text elided in the middle instead of cut at its end.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    } else {
        option.currentText = shownText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

TPathLabel::TPathLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void TPathLabel::setPath(const QString& path)
{
    setText(path);
    setToolTip(path);
}

namespace {

// The room QLabel leaves for its text: inside the frame and the margin, less the indent a framed label keeps.
QRect LabelRoom(const QLabel& label, int frameWidth)
{
    QRect room = label.contentsRect().marginsRemoved(
        QMargins(label.margin(), label.margin(), label.margin(), label.margin()));
    int indent = label.indent();
    if (indent < 0 && frameWidth > 0)
        indent = label.fontMetrics().horizontalAdvance(u'x') / 2;
    if (indent > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(label.layoutDirection(), label.alignment());
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        else if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
    }
    return room;
}

} // namespace

QString TPathLabel::shownText() const
{
    return ElidePath(fontMetrics(), text(), LabelRoom(*this, frameWidth()).width());
}

QSize TPathLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const int least =
        MinimumPathWidth(fontMetrics()) + (whole.width() - fontMetrics().horizontalAdvance(text()));
    return {std::min(whole.width(), least), whole.height()};
}

void TPathLabel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, LabelRoom(*this, frameWidth()),
                          int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shownText(), foregroundRole());
}
