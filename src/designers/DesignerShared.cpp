// Safe print-file writes and document saves, prototypes taken from files, preview drawing, thumbnails.
#include "designers/DesignerShared.h"

#include "core/FontSub.h"
#include "core/MsgBoxPos.h"
#include "core/PrintFileSave.h"
#include "designers/LayoutDocument.h"
#include "layoutobjects/IllustRect.h"
#include "platform/FileSync.h"
#include "platform/KillPoint.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace {

// The bytes as a new file, synced to the disc; false (nothing left) on any failure.
bool writeSynced(const QString& path, const QByteArray& bytes)
{
    return FileSync::SaveWhole(path, bytes);
}

bool readFile(const QString& path, QByteArray& bytes)
{
    return RegularFile::ReadAll(path, bytes);
}

} // namespace

bool WriteWithRollback(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    const QString folder = info.absolutePath();
    // A save of this file cut short earlier is settled first; what then still carries a "$$" name is the
    // user's own file and stays as it is.
    PrintFileSave::SettleAll(info.absoluteFilePath());
    const QString backup = PrintFileSave::KeptPath(path);
    const QString fresh = PrintFileSave::NewPath(path);
    if (QFileInfo(fresh).exists() || QFileInfo(fresh).isSymLink())
        return false;
    PrintFileSave::TRecord record;
    if (!record.Begin(path))
        return false;
    // The new bytes are whole on the disc before anything of the old file moves.
    if (!writeSynced(fresh, bytes))
        return false;
    KillPoint::Reached("write");
    bool keptOld = false;
    // The old file stays under its name as well, so that the name never goes missing; where the "$$" name
    // is taken the atomic rename alone keeps the file whole.
    if (info.exists() && !QFileInfo(backup).exists() && !QFileInfo(backup).isSymLink()) {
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
    // Only copies that a record names as this program's own are touched.
    PrintFileSave::SettleAll(QFileInfo(path).absoluteFilePath(), complete);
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
