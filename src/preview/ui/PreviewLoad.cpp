#include "preview/ui/PreviewLoad.h"

#include "base/ByteCountFormatter.h"
#include "base/Error.h"
#include "files/FolderSizer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <QMetaObject>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <vector>

namespace {
// Enough for a screen or two of text: laying out more on the main thread
// would only delay the first screen; the view reads on as it scrolls.
constexpr qint64 firstScreenBytes = 16 * 1024;

QString permissionText(mode_t mode) {
    QString text;
    const char* letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400 >> bit)) ? QLatin1Char(letters[bit]) : QLatin1Char('-');
    return text + QStringLiteral(" (%1)").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

QString ownerText(uid_t uid, gid_t gid) {
    std::vector<char> buffer(16384);
    passwd user{};
    passwd* foundUser = nullptr;
    group grp{};
    group* foundGroup = nullptr;
    ::getpwuid_r(uid, &user, buffer.data(), buffer.size(), &foundUser);
    const QString userName =
        foundUser ? QString::fromLocal8Bit(foundUser->pw_name) : QString::number(uid);
    ::getgrgid_r(gid, &grp, buffer.data(), buffer.size(), &foundGroup);
    const QString groupName =
        foundGroup ? QString::fromLocal8Bit(foundGroup->gr_name) : QString::number(gid);
    return userName + QStringLiteral(" : ") + groupName;
}

QString dateText(const timespec& time) {
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(time.tv_sec), QLocale::LongFormat);
}

void addFacts(PreviewContent& content) {
    const QByteArray& path = content.location.path();
    content.facts << QStringLiteral("Name: ") + QString::fromUtf8(content.location.lastComponent());
    content.facts << QStringLiteral("Type: ") + content.type.description +
                         (content.type.mimeName.isEmpty()
                              ? QString()
                              : QStringLiteral(" (%1)").arg(content.type.mimeName));
    struct stat status {};
    if (::stat(path.constData(), &status) != 0) {
        content.error = Error::posix(errno).description();
        return;
    }
    if (!S_ISDIR(status.st_mode)) {
        content.facts << QStringLiteral("Size: %1 (%2 bytes)")
                             .arg(ByteCountFormatter::format(status.st_size),
                                  QLocale().toString(qint64(status.st_size)));
    }
    content.facts << QStringLiteral("Modified: ") + dateText(status.st_mtim);
    content.facts << QStringLiteral("Accessed: ") + dateText(status.st_atim);
    content.facts << QStringLiteral("Changed: ") + dateText(status.st_ctim);
    content.facts << QStringLiteral("Permissions: ") + permissionText(status.st_mode);
    content.facts << QStringLiteral("Owner: ") + ownerText(status.st_uid, status.st_gid);
}

void loadImage(PreviewContent& content, QSize fit) {
    const std::unique_ptr<QFile> file = PreviewLoad::open(content.location.path());
    if (!file) {
        content.error = Error::posix(errno).description();
        return;
    }
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    content.animated = reader.supportsAnimation() && reader.imageCount() != 1;
    content.image = reader.read();
    if (content.image.isNull()) {
        content.error = reader.errorString();
        return;
    }
    if (fit.isValid() &&
        (content.image.width() > fit.width() || content.image.height() > fit.height()))
        content.fitted = content.image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    else
        content.fitted = content.image;
}

void loadReader(PreviewContent& content) {
    try {
        content.reader = std::make_shared<TextBlockReader>(content.location.path());
        if (content.type.kind == PreviewKind::text)
            content.firstBlock = content.reader->wholeLines(0, firstScreenBytes);
    } catch (const Error& error) {
        content.error = error.description();
        content.reader.reset();
    }
}

void loadPdf(PreviewContent& content, QSize fit) {
    const std::unique_ptr<QFile> file = PreviewLoad::open(content.location.path());
    if (!file) {
        content.error = Error::posix(errno).description();
        return;
    }
    // Made here, the document belongs to the main thread once handed over;
    // whoever lets go of it last, it is deleted there.
    std::shared_ptr<QPdfDocument> document(new QPdfDocument, [](QPdfDocument* pdf) {
        if (pdf->thread() == QThread::currentThread())
            delete pdf;
        else
            pdf->deleteLater();
    });
    // By a name of the open file, as QtPdf opens by name and the path's
    // bytes need not be valid UTF-8.
    document->load(QStringLiteral("/proc/self/fd/%1").arg(file->handle()));
    if (document->status() != QPdfDocument::Status::Ready || document->pageCount() < 1) {
        content.error = QStringLiteral("The document cannot be read.");
        return;
    }
    content.pageCount = document->pageCount();
    content.page = PreviewLoad::renderPage(*document, 0, fit);
    if (QCoreApplication* application = QCoreApplication::instance())
        document->moveToThread(application->thread());
    content.pdf = std::move(document);
}

class LoadTask : public QRunnable {
public:
    LoadTask(QObject* context, Location location, QSize fit, PreviewTicket ticket,
             std::function<void(PreviewContent)> deliver)
        : m_context(context)
        , m_location(std::move(location))
        , m_fit(fit)
        , m_ticket(std::move(ticket))
        , m_deliver(std::move(deliver)) {}

    void run() override {
        if (m_ticket.isCancelled())
            return;
        auto content = std::make_shared<PreviewContent>();
        // Qt spreads a large conversion or scaling over its global pool and
        // waits for the pieces, and the main thread does the same when it
        // paints a large area: decoding from a thread of another pool fills
        // that one with the pieces of a 24-megapixel picture, and the
        // window's painting queues behind them. On a thread of the global
        // pool Qt does the work in line instead, leaving the rest free; but
        // only where the pool is large enough that the two decoders leave
        // at least as many threads for the painting, else a paint could wait
        // for a whole decode.
        QThreadPool* global = QThreadPool::globalInstance();
        if (global->maxThreadCount() >= 4) {
            QSemaphore done;
            global->start([&] {
                *content = PreviewLoad::load(m_location, m_fit, m_ticket);
                done.release();
            });
            done.acquire();
        } else {
            *content = PreviewLoad::load(m_location, m_fit, m_ticket);
        }
        if (m_ticket.isCancelled() || !m_context)
            return;
        QMetaObject::invokeMethod(
            m_context.data(),
            [ticket = m_ticket, deliver = m_deliver, content] {
                if (!ticket.isCancelled())
                    deliver(std::move(*content));
                else
                    PreviewLoad::release(std::move(*content));
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<QObject> m_context;
    Location m_location;
    QSize m_fit;
    PreviewTicket m_ticket;
    std::function<void(PreviewContent)> m_deliver;
};
} // namespace

namespace PreviewLoad {

std::unique_ptr<QFile> open(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

PreviewContent load(const Location& location, QSize fit, const PreviewTicket& ticket) {
    PreviewContent content;
    content.location = location;
    content.type = PreviewTypes::of(location.path());
    addFacts(content);
    if (ticket.isCancelled())
        return content;
    switch (content.type.kind) {
    case PreviewKind::image:
        loadImage(content, fit);
        if (content.image.isNull()) {
            content.type.kind = PreviewKind::other; // a format no plugin reads
            loadReader(content);
        }
        break;
    case PreviewKind::folder: {
        const auto cancelled = ticket.cancelled;
        content.folderSize = FolderSizer::measure(
            location, true, [cancelled] { return cancelled->load(std::memory_order_relaxed); });
        break;
    }
    case PreviewKind::text:
    case PreviewKind::other:
        loadReader(content);
        break;
    case PreviewKind::pdf:
        loadPdf(content, fit);
        break;
    }
    return content;
}

QImage renderPage(QPdfDocument& document, int page, QSize fit) {
    QSizeF size = document.pagePointSize(page);
    if (size.isEmpty())
        return {};
    size.scale(QSizeF(fit.expandedTo(QSize(64, 64))), Qt::KeepAspectRatio);
    QImage image = document.render(page, size.toSize());
    if (image.hasAlphaChannel()) {
        // Pages without a background of their own are paper-white.
        QImage paper(image.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        painter.drawImage(0, 0, image);
        painter.end();
        return paper;
    }
    return image;
}

void startPage(QThreadPool& pool, QObject* context, std::shared_ptr<QPdfDocument> document,
               int page, QSize fit, const PreviewTicket& ticket,
               std::function<void(int page, QImage image)> deliver) {
    QPointer<QObject> target(context);
    pool.start([target, document = std::move(document), page, fit, ticket,
                deliver = std::move(deliver)]() mutable {
        if (ticket.isCancelled())
            return;
        QImage image = renderPage(*document, page, fit);
        if (ticket.isCancelled() || !target)
            return;
        QMetaObject::invokeMethod(
            target.data(),
            [ticket, deliver, page, image = std::move(image)]() mutable {
                if (!ticket.isCancelled())
                    deliver(page, std::move(image));
            },
            Qt::QueuedConnection);
        // The document is let go of here; its deleter sends it home.
        document.reset();
    });
}

void release(PreviewContent&& content) {
    QThreadPool::globalInstance()->start([dropped = std::move(content)] {});
}

void release(QImage&& image) {
    if (image.isNull())
        return;
    QThreadPool::globalInstance()->start([dropped = std::move(image)] {});
}

void start(QThreadPool& pool, QObject* context, const Location& location, QSize fit,
           const PreviewTicket& ticket, std::function<void(PreviewContent)> deliver) {
    pool.start(new LoadTask(context, location, fit, ticket, std::move(deliver)));
}
} // namespace PreviewLoad
