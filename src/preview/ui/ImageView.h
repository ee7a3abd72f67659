#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

class QIODevice;
class QMovie;

// Shows one picture: fitted to the widget (the default), or at a zoom
// factor with 1:1 showing every pixel; animated pictures play.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    // `fitted`: a copy already scaled for the widget (may be `image` itself).
    void setImage(const QImage& image, const QImage& fitted);
    // Plays the animation read from `file` instead of a still picture.
    void setAnimation(std::unique_ptr<QIODevice> file);
    void clear();
    // Clears the view and hands over the full-size picture it held.
    QImage takeImage();

    // Fitted, or the zoom factor (1 = 1:1).
    bool isFitted() const { return m_fitted; }
    double zoom() const;
    void zoomIn();
    void zoomOut();
    void zoomActual();
    void zoomFit();
    QSize imageSize() const;
    bool isAnimated() const { return m_movie != nullptr; }
    // The picture drawn now: the animation's current frame while one plays.
    QImage currentFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF targetRect(QSize source) const;
    void setZoom(double zoom);

    QImage m_image;
    QImage m_fittedImage;
    QMovie* m_movie = nullptr;
    bool m_fitted = true;
    double m_zoom = 1.0;
};
