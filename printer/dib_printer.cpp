#include "printer/dib_printer.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QString>

#include <cstdint>

std::optional<QImage> DIBPrinter::LoadBitmap(const std::string &path)
{
    if (path.empty())
        return std::nullopt;
    // The path is a file name of the local system; it is taken as UTF-8, as Qt takes them.
    const QString file = QString::fromStdString(path);
    // A missing logo is an ordinary setting, not worth the reader's warning.
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    QImageReader reader(file, "bmp");
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(AllocationLimitMB);
    if (!reader.canRead())
        return std::nullopt;
    // Refuse on the declared size before anything is decoded: a small file can declare a
    // huge image.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    const std::int64_t bytes = std::int64_t(size.width()) * size.height() * 4;
    if (bytes > std::int64_t(AllocationLimitMB) * 1024 * 1024)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

void DIBPrinter::StretchDraw(QPainter &painter, int x, int y, int width, int height,
                             const QImage &bitmap) const
{
    if (width <= 0 || height <= 0 || bitmap.isNull())
        return;
    painter.drawImage(QRect(x, y, width, height), bitmap, bitmap.rect());
}
