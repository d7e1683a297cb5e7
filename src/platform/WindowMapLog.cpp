// The map of shown windows and their controls for scripted runs of the whole program.
#include "platform/WindowMapLog.h"

#include "platform/FileSync.h"
#include "platform/PathBoxes.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace {

QString RectText(const QRect& r)
{
    return QStringLiteral("%1\t%2\t%3\t%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool InScrollingPart(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()))
            if (area->viewport() == p)
                return true;
    return false;
}

// What a control needs to show its content uncut: for a push or tool button its picture and its text as the
// style places them, with a pixel of frame on each side (their size hints add room to spare); for the
// others their minimum size hint.
QSize NeededSize(const QWidget* w)
{
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!button || qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return w->minimumSizeHint();
    const auto* tool = qobject_cast<const QToolButton*>(w);
    const Qt::ToolButtonStyle style = tool ? tool->toolButtonStyle() : Qt::ToolButtonTextBesideIcon;
    const QString text = QString(button->text()).remove(u'&');
    const bool showsText = !text.isEmpty() && style != Qt::ToolButtonIconOnly;
    const bool showsPicture = !button->icon().isNull() && style != Qt::ToolButtonTextOnly;
    const QSize words =
        showsText ? QSize(button->fontMetrics().horizontalAdvance(text), button->fontMetrics().height())
                  : QSize(0, 0);
    const QSize picture = showsPicture ? button->iconSize() : QSize(0, 0);
    const QSize need =
        style == Qt::ToolButtonTextUnderIcon
            ? QSize(std::max(words.width(), picture.width()), words.height() + picture.height())
            : QSize(words.width() + picture.width() + (showsText && showsPicture ? 4 : 0),
                    std::max(words.height(), picture.height()));
    return need.isEmpty() ? QSize() : need + QSize(2, 2);
}

// The text a control shows: a path box's elided path, else its text.
QString ShownText(const QWidget* w)
{
    if (const auto* path = qobject_cast<const TPathComboBox*>(w))
        return path->shownText();
    if (const auto* path = qobject_cast<const TPathLabel*>(w))
        return path->shownText();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    return {};
}

// A drop-down's style cuts the text of its current entry where it meets the arrow: that text must fit (an
// edited one scrolls to the caret instead).
bool TextCut(const QWidget* w, const QString& shown)
{
    const auto* c = qobject_cast<const QComboBox*>(w);
    if (!c || (c->isEditable() && c->lineEdit()->hasFocus()))
        return false;
    return c->fontMetrics().horizontalAdvance(shown) > ComboLabelRoom(*c).width();
}

QString ControlLine(const QWidget* w)
{
    const QString text = ShownText(w);
    // The control on the screen, and the part of it that its parents leave uncut.
    const QRect whole(w->mapToGlobal(QPoint(0, 0)), w->size());
    QRect inside = whole;
    for (const QWidget* p = w->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget())
        inside &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
    const QSize needed = NeededSize(w);
    const bool squeezed =
        (needed.isValid() && (w->width() < needed.width() || w->height() < needed.height())) ||
        TextCut(w, text);
    const auto flat = [](QString t) { return t.replace(u'\n', u' ').replace(u'\t', u' '); };
    return QStringLiteral("C\t%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
        .arg(RectText(whole), RectText(inside), squeezed ? QStringLiteral("1") : QStringLiteral("0"),
             InScrollingPart(w) ? QStringLiteral("1") : QStringLiteral("0"),
             QString::fromLatin1(w->metaObject()->className()), flat(text), flat(w->toolTip()));
}

class TWindowMapLog : public QObject
{
public:
    TWindowMapLog(QApplication& app, QString file) : QObject(&app), m_file(std::move(file))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(150);
        connect(&m_timer, &QTimer::timeout, this, [this] { Write(); });
        app.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            if (watched->isWidgetType())
                m_timer.start();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Write()
    {
        QString map;
        for (const QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->windowType() == Qt::Popup ||
                window->windowType() == Qt::ToolTip)
                continue;
            map += QStringLiteral("W\t%1\t%2\n").arg(RectText(window->geometry()), window->windowTitle());
            for (const QWidget* w : window->findChildren<QWidget*>()) {
                // A tool bar's chevron for the buttons it has no room for is drawn as narrow as it is.
                if (!w->isVisible() || w->window() != window || w->inherits("QToolBarExtension"))
                    continue;
                if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w))
                    map += ControlLine(w);
                else if (const auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty())
                    map += ControlLine(w);
            }
        }
        FileSync::SaveWhole(m_file, map.toUtf8());
    }

    QString m_file;
    QTimer m_timer;
};

} // namespace

void InstallWindowMapLog(QApplication& app)
{
    const QString file = qEnvironmentVariable("TOVAREL_WINDOW_MAP");
    if (!file.isEmpty())
        new TWindowMapLog(app, file);
}
