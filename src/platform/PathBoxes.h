// Boxes and captions that show a path: a path wider than its box shows its start and its end with "…"
// between, so that a drive's label or a folder's own name stays in sight; the whole path is the tooltip and
// is what the program reads back (text(), currentText(), the entries of a drop-down list).
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

class QFontMetrics;

// The path as it fits the width in the font: whole, or its start and end with "…" between.
QString ElidePath(const QFontMetrics& metrics, const QString& path, int width);
// Puts a whole path into an entry: one longer than the entry takes as typed input goes in whole all the same.
void SetPathText(QLineEdit* edit, const QString& path);
// The room a combo box's style leaves for the text of its current entry.
QRect ComboLabelRoom(const QComboBox& box);

// An entry of a path: elided while it has not the focus, whole while it is edited.
class TPathLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TPathLineEdit(QWidget* parent = nullptr);
    // The text as the entry shows it now (while focused, the whole text, scrolled to the caret).
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRoom() const;
};

// A drop-down list of paths: the box shows its current entry elided (an editable box edits the whole path),
// the drop-down list whole entries as far as the screen allows.
class TPathComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TPathComboBox(QWidget* parent = nullptr);
    // Makes the box editable with an entry of its own kind.
    void setPathEditable();
    QString shownText() const;
    QSize minimumSizeHint() const override;
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A caption of a path, elided to its width.
class TPathLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TPathLabel(QWidget* parent = nullptr);
    void setPath(const QString& path);
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
