#include "netclient/downthread.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "core/text/transferprogress.h"
#include "netclient/pagetext.h"
#include "platform/fileio.h"
#include "platform/inet.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace tarrivo::catcher {

namespace {

using namespace tarrivo::platform;

// How many numbered names are tried before a file counts as not creatable.
constexpr int kMaxNumberedNames = 100000;

// The three handles of one request, closed in any case.
struct Handles {
  HINTERNET session = nullptr;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  ~Handles() {
    if (request) InternetCloseHandle(request);
    if (connection) InternetCloseHandle(connection);
    if (session) InternetCloseHandle(session);
  }
};

// The proxy named by the options: "address:port", or the address alone
// when no port is given.
std::string proxySpec(const DownloadOptions& o) {
  const QString site = o.proxySite.trimmed();
  const QString port = o.proxyPort.trimmed();
  return (port.isEmpty() ? site : site + QLatin1Char(':') + port).toStdString();
}

// Claims a new file for `name` in `dir` by exclusive create: the name
// itself, else its numbered forms. "" when none could be created.
std::string claimFile(const std::string& dir, const std::string& name, NewFile& file) {
  for (int n = 0; n < kMaxNumberedNames; ++n) {
    const std::string candidate = NumberedFileName(name, n);
    if (candidate.empty()) return {};
    const std::string path = joinPath(dir, candidate);
    switch (file.create(path)) {
      case NewFile::Result::Created:
        return path;
      case NewFile::Result::Exists:
        continue;
      case NewFile::Result::Failed:
        return {};
    }
  }
  return {};
}

}  // namespace

QString LinkProgressText(int percent, std::int64_t length) {
  QString text = QString::number(percent) + QStringLiteral(" % ");
  if (length >= 0)
    text += QStringLiteral(" [") + QString::number(std::llround(static_cast<double>(length) / 1024.0)) +
            QStringLiteral(" KB]");
  return text;
}

void ReadDownloadLimits(DownloadOptions* options) {
  namespace s = core::settings;
  const core::RegKey key = s::OpenKey(s::sitehaul::key);
  // Seconds as stored; a negative value reads as no limit.
  const auto ms = [](int seconds) { return seconds > 0 ? static_cast<std::uint32_t>(seconds) * 1000u : 0u; };
  options->timeLimitMs = ms(std::min(s::Read(key, s::sitehaul::DownloadTimeLimit), 1000000));
  options->minRate = static_cast<std::uint32_t>(std::max(0, s::Read(key, s::sitehaul::DownloadMinRate)));
  options->rateWindowMs = ms(std::min(s::Read(key, s::sitehaul::DownloadRateWindow), 1000000));
}

QString RowStateText(const core::TLanguage& language, const QString& state) {
  struct Word {
    const char* state;
    int key;
    const char* text;
  };
  static constexpr Word kWords[] = {{kStatePlan, kTextPlan, "等待"},
                                    {kStateWorking, kTextWorking, "下载中"},
                                    {kStateFinish, kTextFinish, "完成"},
                                    {kStateFailed, kTextFailed, "失败"}};
  for (const Word& w : kWords)
    if (state == QLatin1String(w.state)) return QString::fromStdString(language.Text(kDownplanTips, w.key, w.text));
  return state;
}

QString FailureText(const core::TLanguage& language, int result, int detail) {
  const auto text = [&](int key, const char* def) {
    return QString::fromStdString(language.Text(kDownplanTips, key, def));
  };
  switch (result) {
    case kDownloadHttpError:
      return text(kTextHttpStatus, "服务器回答 %1").arg(detail);
    case kDownloadNoFile:
      return text(kTextNoFile, "文件无法写入");
    default:
      break;
  }
  switch (static_cast<DWORD>(detail)) {
    case ERROR_INTERNET_TIMEOUT:
      return text(kTextTimedOut, "超时或太慢");
    case ERROR_INTERNET_CANNOT_CONNECT:
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
      return text(kTextNoConnection, "无法连接");
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
    case ERROR_INTERNET_INVALID_URL:
      return text(kTextBadAddress, "不支持的地址");
    default:
      break;
  }
  if (result == kDownloadReadFailed) return text(kTextBroken, "传输中断");
  return text(kTextFailedOther, "下载失败");
}

// --- DownloadRun ----------------------------------------------------------------

DownloadRun::DownloadRun(QList<DownloadRow> rows, DownloadOptions options)
    : rows_(std::move(rows)), options_(std::move(options)) {
  // A new start tries the rows that failed before again.
  for (DownloadRow& r : rows_) {
    if (r.state == QLatin1String(kStateFailed)) r.state = QString::fromLatin1(kStatePlan);
    if (r.ticked && r.state == QLatin1String(kStatePlan)) ++toDo_;
  }
}

int DownloadRun::rowCount() const {
  std::lock_guard lock(claim_);
  return static_cast<int>(rows_.size());
}

DownloadRow DownloadRun::row(int i) const {
  std::lock_guard lock(claim_);
  return rows_.value(i);
}

// --- TDownLoadThread ------------------------------------------------------------

TDownLoadThread::TDownLoadThread(std::shared_ptr<DownloadRun> run, QObject* parent)
    : QObject(parent), run_(std::move(run)) {}

TDownLoadThread::~TDownLoadThread() {
  Stop();
  worker_.join();
}

// The walk watches stop_ rather than the worker's flag: Stop may come
// before the start, and DownloadLink, called outside a walk too, takes it.
void TDownLoadThread::start() {
  worker_.start([this](const kit::StopFlag&) { Execute(); }, this, [this] { emit finished(); });
}

bool TDownLoadThread::wait(QDeadlineTimer deadline) {
  if (deadline.isForever()) {
    worker_.join();
    return true;
  }
  return worker_.join(std::chrono::milliseconds(deadline.remainingTime()));
}

void TDownLoadThread::Stop() {
  stop_ = true;
  worker_.requestStop();
}

bool TDownLoadThread::claimNext(int index, DownloadRow* row) {
  std::lock_guard lock(run_->claim_);
  if (stop_ || index >= run_->rows_.size()) return false;
  DownloadRow& r = run_->rows_[index];
  if (!r.ticked || r.state != QLatin1String(kStatePlan)) return false;
  r.state = QString::fromLatin1(kStateWorking);
  *row = r;
  return true;
}

void TDownLoadThread::release(int index, const char* state) {
  {
    std::lock_guard lock(run_->claim_);
    run_->rows_[index].state = QString::fromLatin1(state);
  }
  if (state == kStateFinish) ++run_->finished_;
  if (state == kStateFailed) ++run_->failed_;
  emit rowStateChanged(index, QString::fromLatin1(state));
}

void TDownLoadThread::Execute() {
  const QString directory = run_->options().saveDir;
  const bool useText = run_->options().useInnerText;
  for (int i = 0; i < run_->rowCount() && !stop_; ++i) {
    DownloadRow row;
    if (!claimNext(i, &row)) continue;
    row_ = i;
    emit rowStateChanged(i, QString::fromLatin1(kStateWorking));
    int result = kDownloadNotStarted;
    try {
      result = DownloadLink(row.address, row.fileName, useText ? row.text : QString(), directory);
    } catch (const std::exception&) {
      // Out of memory and the like: the row waits again, the thread ends.
      release(i, kStatePlan);
      break;
    }
    if (result == kDownloadOk) {
      emit rowSaved(i, savedPath_);
      release(i, kStateFinish);
    } else if (stop_) {
      // Stopped: not a failure, the row waits for the next start.
      release(i, kStatePlan);
    } else {
      emit rowFailed(i, result, failureDetail_);
      release(i, kStateFailed);
    }
    ShowTotalProgress();
  }
  row_ = -1;
}

void TDownLoadThread::ShowLinkProgress(bool always) {
  const auto now = std::chrono::steady_clock::now();
  const QString text = LinkProgressText(percent_, length_);
  if (!always && (text == shownText_ || now - shownAt_ < kProgressInterval)) return;
  shownText_ = text;
  shownAt_ = now;
  emit linkProgress(row_, text);
}

void TDownLoadThread::ShowTotalProgress() {
  const int toDo = run_->toDo();
  const int done = run_->finished() + run_->failed();
  const int percent = toDo > 0 ? static_cast<int>(std::lround(100.0 * done / toDo)) : 100;
  emit totalProgress(std::min(percent, 100));
}

// Long: one download step by step (name, session, request, status, the read loop, page to text), each step with its own
// result when it fails.
int TDownLoadThread::DownloadLink(const QString& address, const QString& fileName, const QString& linkText,
                                  const QString& directory) {
  savedPath_.clear();
  failureDetail_ = 0;
  if (stop_) return kDownloadNotStarted;
  // The Internet error of a failing call, for the row's failure text.
  const auto failed = [this](int result) {
    failureDetail_ = static_cast<int>(InternetGetLastError());
    return result;
  };

  // The name: the link text (cleaned) with the file's extension, or the
  // file name made from the address.
  bool appendIndex = false;
  const std::string name = SaveFileName(fileName.toStdString(), linkText.toStdString(), &appendIndex);
  std::string target = address.toStdString();
  if (appendIndex) target += "index.htm";

  const std::string dir = resolvePath(directory.toStdString());
  if (!makeDirectories(dir)) {
    platform::logWarning("catcher", "download folder " + dir + " cannot be made");
    return kDownloadNoFile;
  }

  const LinkAddress link = SplitAddress(target);
  if (!link.supported) {
    failureDetail_ = static_cast<int>(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return kDownloadNotStarted;
  }
  if (InternetAttemptConnect(0) != INET_ERROR_SUCCESS) return failed(kDownloadNotStarted);
  // A machine without a network still reaches itself.
  if (!IsLoopbackHost(link.host) && !InternetGetConnectedState()) {
    failureDetail_ = static_cast<int>(ERROR_INTERNET_CANNOT_CONNECT);
    return kDownloadNotStarted;
  }

  // Own handles per thread. Proxy user and password go to the proxy only;
  // the server is never sent them.
  const DownloadOptions& o = run_->options();
  Handles h;
  h.session = o.useProxy ? InternetOpenA(kDownloadAgent, INTERNET_OPEN_TYPE_PROXY, proxySpec(o))
                         : InternetOpenA(kDownloadAgent, INTERNET_OPEN_TYPE_PRECONFIG);
  if (!h.session) return failed(kDownloadNotStarted);
  InternetSetCancelFlag(h.session, &stop_);
  if (o.useProxy && !o.proxyUser.trimmed().isEmpty()) {
    InternetSetOptionA(h.session, INTERNET_OPTION_PROXY_USERNAME, o.proxyUser.trimmed().toStdString());
    InternetSetOptionA(h.session, INTERNET_OPTION_PROXY_PASSWORD, o.proxyKey.trimmed().toStdString());
  }
  InternetSetOptionA(h.session, INTERNET_OPTION_CONNECT_TIMEOUT, kDownloadTimeoutMs);
  InternetSetOptionA(h.session, INTERNET_OPTION_SEND_TIMEOUT, kDownloadTimeoutMs);
  InternetSetOptionA(h.session, INTERNET_OPTION_RECEIVE_TIMEOUT, kDownloadTimeoutMs);
  InternetSetOptionA(h.session, INTERNET_OPTION_TOTAL_TIMEOUT, o.timeLimitMs);
  InternetSetOptionA(h.session, INTERNET_OPTION_MIN_RATE, o.minRate);
  if (o.rateWindowMs > 0) InternetSetOptionA(h.session, INTERNET_OPTION_RATE_WINDOW, o.rateWindowMs);
  h.connection =
      InternetConnectA(h.session, link.host, link.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT, {},
                       {}, INTERNET_SERVICE_HTTP, link.secure ? INTERNET_FLAG_SECURE : 0);
  if (!h.connection) return failed(kDownloadNotStarted);
  h.request = HttpOpenRequestA(h.connection, "GET", link.object, "HTTP/1.0", {}, INTERNET_FLAG_NO_CACHE_WRITE);
  if (!h.request || !HttpSendRequestA(h.request)) return failed(kDownloadNotStarted);

  // The server's error page is not the file asked for.
  std::uint64_t status = 0;
  HttpQueryInfoNumber(h.request, HTTP_QUERY_STATUS_CODE, &status);
  if (status < 200 || status >= 300) {
    failureDetail_ = static_cast<int>(std::min<std::uint64_t>(status, 999));
    return kDownloadHttpError;
  }

  std::uint64_t length = 0;
  length_ = HttpQueryInfoNumber(h.request, HTTP_QUERY_CONTENT_LENGTH, &length) ? static_cast<std::int64_t>(length) : -1;
  received_ = 0;
  percent_ = 0;
  ShowLinkProgress(true);

  NewFile file;
  const std::string path = claimFile(dir, name, file);
  if (path.empty()) {
    platform::logWarning("catcher", "no file for \"" + name + "\" can be made in " + dir);
    return kDownloadNoFile;
  }

  // One block at a time, straight into the file.
  std::vector<char> block(kDownloadBlock);
  bool ended = false;
  bool written = true;
  DWORD readError = INET_ERROR_SUCCESS;
  while (!stop_) {
    DWORD got = 0;
    if (!InternetReadFile(h.request, block.data(), kDownloadBlock, &got)) {
      readError = InternetGetLastError();
      break;
    }
    if (got == 0) {
      ended = true;
      break;
    }
    written = file.write(std::string_view(block.data(), got));
    if (!written) break;
    received_ += got;
    percent_ = core::DownloadPercent(received_, length_);
    ShowLinkProgress(false);
  }
  percent_ = 100;
  ShowLinkProgress(true);
  written = file.close() && written;

  if (!written) {
    platform::logWarning("catcher", "writing " + path + " failed");
    return kDownloadNoFile;
  }
  // A stopped or broken transfer keeps what arrived but is no success.
  const bool complete = ended && (length_ < 0 || received_ == static_cast<std::uint64_t>(length_));
  if (!complete) {
    failureDetail_ = static_cast<int>(readError);
    return stop_ ? kDownloadNotStarted : kDownloadReadFailed;
  }
  savedPath_ = QString::fromStdString(path);
  if (o.html2Text) {
    const std::string text = PageToText(path, true);
    if (!text.empty()) savedPath_ = QString::fromStdString(text);
  }
  return kDownloadOk;
}

}  // namespace tarrivo::catcher
