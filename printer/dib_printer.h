#pragma once

#include <QImage>

#include <optional>
#include <string>

class QPainter;

// Prints a bitmap on the printer: the customer logo of the report's title block. The file comes
// from the settings and may hold anything, so it is only ever opened for reading, taken only as
// a Windows bitmap, and refused when decoding it would need more memory than a logo can
// reasonably take.
class DIBPrinter
{
public:
    // The most memory one decoded logo may take, in megabytes.
    static constexpr int AllocationLimitMB = 64;

    DIBPrinter() = default;
    ~DIBPrinter() = default;

    // The bitmap in the file, or nothing when the file is missing, is not a Windows bitmap, or
    // declares a size beyond the allocation limit.
    static std::optional<QImage> LoadBitmap(const std::string &path);

    // Draws the whole bitmap stretched into the rectangle (x, y, width, height); the bitmap is
    // left unchanged. An empty rectangle draws nothing.
    void StretchDraw(QPainter &painter, int x, int y, int width, int height,
                     const QImage &bitmap) const;
};
