/*
 * Paints a still picture or the current frame of a QMovie, centred in the widget. targetRect()
 * turns a picture size and the zoom state into the rectangle to draw in; paintEvent() draws there,
 * and zoom() reads the fitted factor back from it. Setters change the state and schedule a
 * repaint.
 */
#include "preview/ui/ImageView.h"

#include <QIODevice>
#include <QMovie>
#include <QPainter>

ImageView::ImageView(QWidget* parent)
    : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(64, 64);
}

ImageView::~ImageView() = default;

void ImageView::clear() {
    delete m_movie;
    m_movie = nullptr;
    m_image = QImage();
    m_fittedImage = QImage();
    // m_zoom may keep its old value: it is not used while fitted, and setZoom() overwrites it
    // before leaving that mode.
    m_fitted = true;
    update();
}

QImage ImageView::takeImage() {
    // Taken before clear(), which would drop it.
    QImage image = std::move(m_image);
    clear();
    return image;
}

void ImageView::setImage(const QImage& image, const QImage& fitted) {
    clear();
    m_image = image;
    m_fittedImage = fitted;
    update();
}

void ImageView::setAnimation(std::unique_ptr<QIODevice> file) {
    // The still picture outlives clear() because imageSize(), zoom() and takeImage() go on using
    // it while the movie plays.
    const QImage still = m_image;
    const QImage fitted = m_fittedImage;
    clear();
    m_image = still;
    m_fittedImage = fitted;
    m_movie = new QMovie(file.get(), QByteArray(), this);
    // The movie now owns the device, so deleting the movie in clear() frees both.
    file.release()->setParent(m_movie); // read for as long as the movie plays
    connect(m_movie, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
    m_movie->start();
}

QSize ImageView::imageSize() const {
    return m_image.size();
}

QImage ImageView::currentFrame() const {
    return m_movie ? m_movie->currentImage() : m_image;
}

double ImageView::zoom() const {
    if (!m_fitted || m_image.isNull())
        return m_zoom;
    // A picture 4000 wide fitted to 1000 gives 0.25, so zoomIn() continues from what is on screen,
    // to 0.3125.
    const QRectF fit = targetRect(m_image.size());
    return fit.width() / m_image.width();
}

void ImageView::setZoom(double zoom) {
    m_zoom = qBound(1.0 / 64, zoom, 64.0);
    m_fitted = false;
    update();
}

void ImageView::zoomIn() {
    setZoom(zoom() * 1.25);
}

void ImageView::zoomOut() {
    setZoom(zoom() / 1.25);
}

void ImageView::zoomActual() {
    setZoom(1.0);
}

void ImageView::zoomFit() {
    m_fitted = true;
    update();
}

QRectF ImageView::targetRect(QSize source) const {
    QSizeF size = source;
    if (m_fitted) {
        // Fitting only shrinks; a smaller picture stays at 1:1. An 800x400 picture in a 400x400
        // widget becomes 400x200 with its top at 100. When zoomed beyond the widget, left and top
        // go negative.
        if (size.width() > width() || size.height() > height())
            size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    } else {
        size *= m_zoom;
    }
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_movie) {
        const QImage frame = m_movie->currentImage();
        painter.drawImage(targetRect(frame.size()), frame);
        return;
    }
    if (m_image.isNull())
        return;
    // The comparison is in device pixels, and the 1 allows for rounding: a copy 999 wide still
    // serves a target of 1000 at ratio 1.
    const QRectF target = targetRect(m_image.size());
    // The fitted copy is drawn while it is big enough, so fitting a huge
    // picture costs no scaling here; zoomed in, only the visible part of the
    // full picture is drawn.
    const bool fittedSuffices = !m_fittedImage.isNull() &&
                                m_fittedImage.width() * devicePixelRatioF() >= target.width() - 1;
    if (fittedSuffices) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_fittedImage);
        return;
    }
    // Maps the visible part back to picture pixels. With a 1600 wide picture drawn 800 wide at
    // left -200 in a 400 wide widget, the scale is 2 and the source starts at 400 and is 800 wide.
    // One scale serves both axes because targetRect() keeps the proportions.
    const QRectF visible = target.intersected(QRectF(rect()));
    const double scale = m_image.width() / target.width();
    const QRectF source((visible.left() - target.left()) * scale,
                        (visible.top() - target.top()) * scale, visible.width() * scale,
                        visible.height() * scale);
    painter.drawImage(visible, m_image, source);
}
