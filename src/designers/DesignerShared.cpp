// Safe print-file writes and document saves, prototypes taken from files, preview drawing, thumbnails.
#include "designers/DesignerShared.h"

#include "core/FontSub.h"
#include "core/MsgBoxPos.h"
#include "designers/LayoutDocument.h"
#include "layoutobjects/IllustRect.h"
#include "platform/FileSync.h"
#include "platform/KillPoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace {

QString siblingPath(const QFileInfo& info, const QString& prefix, const QString& suffix = QString())
{
    return info.absolutePath() + u'/' + prefix + info.fileName() + suffix;
}

// The bytes as a new file, synced to the disc; false (nothing left) on any failure.
bool writeSynced(const QString& path, const QByteArray& bytes)
{
    return FileSync::SaveWhole(path, bytes);
}

bool readFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

} // namespace

bool WriteWithRollback(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    const QString folder = info.absolutePath();
    const QString backup = siblingPath(info, QStringLiteral("$$"));
    const QString fresh = siblingPath(info, QStringLiteral("$$"), QStringLiteral(".new"));
    // The new bytes are whole on the disc before anything of the old file moves.
    QFile::remove(fresh);
    if (!writeSynced(fresh, bytes))
        return false;
    KillPoint::Reached("write");
    bool keptOld = false;
    if (info.exists()) {
        QFile::remove(backup); // left by an earlier save
        // The old file stays under its name as well, so that the name never goes missing.
        keptOld = ::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) == 0;
        QByteArray old;
        if (!keptOld && readFile(path, old))
            keptOld = writeSynced(backup, old);
        if (!keptOld) {
            QFile::remove(fresh);
            return false;
        }
        FileSync::SyncFolder(folder);
        KillPoint::Reached("write");
    }
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(fresh);
        if (keptOld)
            QFile::remove(backup);
        return false;
    }
    FileSync::SyncFolder(folder);
    KillPoint::Reached("write");
    if (keptOld) {
        QFile::remove(backup);
        FileSync::SyncFolder(folder);
    }
    return true;
}

void RecoverSavedFile(const QString& path, const std::function<bool(const QByteArray&)>& complete)
{
    const QFileInfo info(path);
    const QString backup = siblingPath(info, QStringLiteral("$$"));
    // New bytes of a save that never finished: the file under its name was not replaced by them.
    QFile::remove(siblingPath(info, QStringLiteral("$$"), QStringLiteral(".new")));
    if (!QFileInfo(backup).isFile())
        return;
    QByteArray current, kept;
    const bool currentWhole = readFile(path, current) && complete(current);
    if (currentWhole) {
        QFile::remove(backup);
    } else if (readFile(backup, kept) && complete(kept)) {
        // The file under its name is missing or torn: its last complete version takes the name again.
        ::rename(QFile::encodeName(backup).constData(), QFile::encodeName(path).constData());
    }
    FileSync::SyncFolder(info.absolutePath());
}

bool SaveDocumentFile(const QString& path, const QByteArray& bytes, bool& modified, QString& fileName)
{
    if (!WriteWithRollback(path, bytes)) {
        MessageBoxPos(nullptr, SaveFailedMessage, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconStop);
        return false;
    }
    modified = false;
    if (fileName.isEmpty())
        fileName = path;
    return true;
}

TDrawRect* InsertOwnedFrame(std::vector<std::unique_ptr<TDrawRect>>& list, int index,
                            std::unique_ptr<TDrawRect> frame)
{
    index = std::clamp(index, 0, int(list.size()));
    return list.insert(list.begin() + index, std::move(frame))->get();
}

std::unique_ptr<TDrawRect> TakeOwnedFrame(std::vector<std::unique_ptr<TDrawRect>>& list, int index)
{
    if (index < 0 || index >= int(list.size()))
        return nullptr;
    std::unique_ptr<TDrawRect> frame = std::move(list[size_t(index)]);
    list.erase(list.begin() + index);
    return frame;
}

void TakeTextPrototype(TWordRect& prototype, const TWordRect& last)
{
    TFontSpec font = last.Font();
    if (font.charset != ShiftJisCharset)
        SetFontAttributes(&font, ShiftJisCharset, QStringLiteral("ＭＳ Ｐゴシック"), font.size,
                          GetFontStyleBits(font));
    prototype.SetFont(font, prototype.FontColor());
    prototype.SetHorizontal(last.Horizontal());
    prototype.SetAlignment(last.Alignment());
    prototype.SetAutoWrap(last.AutoWrap());
    prototype.SetFixedFontSize(last.FixedSizeIndex());
    prototype.SetAspectRatio(last.AspectRatio());
    prototype.SetLineSpacing(last.LineSpacing());
}

void TakeFigurePrototype(TFigureRect& prototype, const TFigureRect& last)
{
    prototype.SetFigureKind(last.FigureKind());
    prototype.SetLineDirections(last.LineDirections());
    prototype.SetCornerSize(0, last.GetCornerSize(0));
    prototype.SetCornerSize(1, last.GetCornerSize(1));
    prototype.SetFrameVisible(last.FrameVisible());
    prototype.SetFillVisible(last.FillVisible());
    prototype.SetGradient(last.Gradient());
    prototype.SetLineType(last.LineType());
    prototype.SetLineWidth(last.LineWidth());
    prototype.SetLineColor(last.LineColor());
    prototype.SetFillColor(last.FillColor());
    prototype.SetFillColor2(last.FillColor2());
    prototype.SetGradientAngle(last.GradientAngle());
}

void DrawStackedFrames(QPainter& painter, const std::vector<TDrawRect*>& stacking, double s, double restore)
{
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        auto* illust = dynamic_cast<TIllustRect*>(*it);
        const bool smooth = illust && illust->SmoothScaling();
        if (illust)
            illust->SetSmoothScaling(true);
        (*it)->SetZoom(s);
        (*it)->Draw(painter, 0, 0);
        (*it)->SetZoom(restore);
        if (illust)
            illust->SetSmoothScaling(smooth);
    }
}

QImage BlankThumbnail(int sizeIndex, QSize design, double* scale)
{
    const double longest = sizeIndex == 1 ? 500.0 : 200.0;
    const int w = qMax(1, design.width()), h = qMax(1, design.height());
    const double s = qMin(longest / w, longest / h);
    QImage image(qMax(1, int(std::nearbyint(w * s))), qMax(1, int(std::nearbyint(h * s))),
                 QImage::Format_RGB888);
    image.fill(Qt::white);
    *scale = s;
    return image;
}
