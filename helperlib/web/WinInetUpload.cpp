#include <TervixFileHelperLibEx/WinInet.h>

#include <TervixFileHelperLibEx/JsonReaders.h>
#include <TervixFileHelperLibEx/Utilities.h>

#include "SignOnSeam.h"
#include "WebEnvironment.h"
#include "WebUrl.h"
#include "WinInetDlg.h"
#include "helperlib/util/StringTable.h"
#include "helperlib/util/Text.h"

#include <http/Http.h>
#include <ui/UIProvider.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace TervixFileHelperLibEx {

namespace {

constexpr UINT TEXT_UPLOAD_FILE = 131;
constexpr std::int64_t BYTE_UNITS_LIMIT = 10485760;
constexpr std::int64_t UPLOAD_SIZE_LIMIT = 2147483648LL;
constexpr std::size_t READ_SIZE = 1023;
constexpr std::int64_t COUNTER_FREQUENCY = 1000000; // the clock's seconds as microseconds
constexpr int MAX_PART_FAILURES = 20;
constexpr int SUCCESSES_TO_FORGIVE = 5;
constexpr long TOKEN_INVALID = 498;

struct UploadTypeInfo {
    const char* type;
    const char* keywords;
    bool checkedInOne; // Upload and Update require the file
    bool checkedInParts;
};

// By velkUploadType value; the texts are sent exactly so.
constexpr UploadTypeInfo UPLOAD_TYPES[] = {
    {"Layer", "Data,Layer,Hollund,Vessmar,Tervix Ostreva,lyr", true, true},
    {"Layer Package", "Data,Layer Package,Hollund,Vessmar,Tervix Ostreva,lpk", true, true},
    {"Map", "", true, true},
    {"Map Package", "Map, 2D, Map Package, Hollund", false, false},
    {"Ostreva Map", "Map,Ostreva Map,Ostreva Document,2D,3D,Tervix Ostreva,nmf", true, true},
    {"Ostreva Layer", "Data,Layer,Ostreva Layer,Tervix Ostreva,nmc", true, true},
    {"Ostreva Add In", "Tervix Ostreva", true, true},
    {"Tile Package", "Data,Tile Package,Hollund,Vessmar, tpk", true, true},
    {"Geoprocessing Package",
     "Tool, Tervix Desktop, Hollund, Vessmar, Corbient, Toolbox, Geoprocessing Package, Model, Script, Sharing, "
     "Result, gpk",
     true, true},
    {"Runtime Package", "Runtime, Package, rpk", true, true},
    {"Map Service", "Data, Service, Map Service, Tervix Server", false, false},
    {"Geocoding Service", "Tool, Service, Geocoding Service, Locator Service, Tervix Server", false, false},
    {"Network Analysis Service", "Tool, Service, Network Analysis Service, Tervix Server", false, false},
    {"Globe Service", "Data, Service, Globe Service, Tervix Server", false, false},
    {"Geoprocessing Service", "Tool, Service, Geoprocessing Service, Web Tool, Tervix Server", false, false},
    {"Geodata Service", "Data, Service, Geodata Service, Tervix Server", false, false},
    {"Image Service", "Data, Service, Image Service, Tervix Server", false, false},
    {"Geometry Service", "Tool, Service, Geometry Service, Tervix Server", false, false},
    {"Feature Service", "Data, Service, Feature Service, Tervix Server, Feature Access", false, false},
    {"Service Definition", "Data, Service Definition, Tervix, sd", true, true},
    {"Locator Package", "Tool, Hollund, Tervix Desktop, Locator Package, Geocoding, gcpk", true, true},
    {"KML", "Data, Map, kml", true, true},
    {"Scene Package", "Data,Scene Package,3D,Web Scene, i3p", false, true},
};

const UploadTypeInfo& uploadType(velkUploadType type) {
    static constexpr UploadTypeInfo NONE{"", "", false, false};
    const auto index = static_cast<std::int32_t>(type);
    return index >= 0 && index < static_cast<std::int32_t>(std::size(UPLOAD_TYPES)) ? UPLOAD_TYPES[index] : NONE;
}

bool isServiceType(velkUploadType type) {
    return type >= velkUploadTypeMapService && type <= velkUploadTypeFeatureService;
}

std::u16string text(LPCWSTR value) {
    return std::u16string(helperlib::view(value));
}

std::string utf8(std::u16string_view value) {
    return win32compat::toUTF8(value);
}

// The name after the last folder separator.
std::u16string fileNameOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"/\\");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string stemOf(std::u16string_view name) {
    const std::size_t dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

std::u16string extensionOf(std::u16string_view name) {
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(dot + 1));
}

std::u16string lineBreaksAsHtml(std::u16string_view value) {
    std::u16string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n') {
            out += u"<br>";
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

// A file name in a Content-Disposition header: a quote or a line end cannot end the header.
std::string dispositionFileName(std::u16string_view name) {
    std::string out;
    for (char c : utf8(name)) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

// "%lf, %lf, %lf, %lf" with a full stop whatever the locale; empty when all four are 0.
std::string extentText(double a, double b, double c, double d) {
    if (a == 0 && b == 0 && c == 0 && d == 0)
        return {};
    std::string out;
    for (double v : {a, b, c, d}) {
        char buffer[400];
        const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
        if (!out.empty())
            out += ", ";
        out.append(buffer, r.ec == std::errc() ? r.ptr : buffer);
    }
    return out;
}

// A file opened for reading with its size; absent when it cannot be opened.
struct OpenFile {
    int fd = -1;
    std::int64_t size = 0;
    explicit OpenFile(std::u16string_view path) {
        if (path.empty() || IsURL(std::u16string(path).c_str()))
            return;
        fd = ::open(helperlib::toPath(path).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            fd = -1;
        }
        size = fd >= 0 ? st.st_size : 0;
    }
    ~OpenFile() {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    bool open() const { return fd >= 0; }
    // Fills the buffer from the offset; false when the file yields fewer bytes.
    bool readFull(char* buffer, std::size_t size, std::int64_t offset) const {
        while (size > 0) {
            const ssize_t n = ::pread(fd, buffer, size, offset);
            if (n <= 0)
                return false;
            buffer += n;
            size -= static_cast<std::size_t>(n);
            offset += n;
        }
        return true;
    }
};

std::string readAnswer(http::Request& request) {
    std::string answer;
    char buffer[READ_SIZE];
    std::size_t got = 0;
    while (request.read(buffer, sizeof buffer, &got) && got > 0)
        answer.append(buffer, got);
    return answer;
}

std::u16string takeBSTR(BSTR value) {
    std::u16string s(helperlib::view(value));
    SysFreeString(value);
    return s;
}

// "id" and "success" true: the answer of an upload, an addItem or a part.
bool itemAnswerSucceeded(const std::u16string& answer, std::u16string* id) {
    BSTR found = nullptr;
    if (!ReadStringFromJSON(answer.c_str(), u"id", &found))
        return false;
    *id = takeBSTR(found);
    bool success = false;
    return ReadBoolFromJSON(answer.c_str(), u"success", &success) && success;
}

// An out-parameter: the caller's value is not the library's to free.
void storeOut(BSTR* slot, std::u16string_view value) {
    if (slot != nullptr)
        *slot = helperlib::newBSTR(value);
}

std::u16string errorMessageOf(const std::u16string& answer, int* code = nullptr, std::u16string* details = nullptr) {
    int c = 0;
    BSTR message = nullptr, more = nullptr;
    ReadErrorFromJSON(answer.c_str(), &c, &message, &more);
    if (code != nullptr)
        *code = c;
    if (details != nullptr)
        *details = helperlib::view(more);
    SysFreeString(more);
    return takeBSTR(message);
}

std::u16string currentUser() {
    BSTR user = nullptr;
    const long hr = helperlib::signOn().GetCurrentUser(&user);
    std::u16string name = hr >= 0 ? std::u16string(helperlib::view(user)) : std::u16string();
    SysFreeString(user);
    return name;
}

std::u16string sharingBaseUrl() {
    BSTR url = nullptr;
    if (!helperlib::signOn().GetBaseURL(helperlib::URL_TYPE_SHARING, &url))
        return {};
    return takeBSTR(url);
}

// A fresh portal token; empty when none comes.
std::u16string freshToken() {
    BSTR token = nullptr, referer = nullptr, message = nullptr;
    long expiry = 0;
    helperlib::signOn().GetToken(0, 0, &token, &referer, &expiry, &message);
    SysFreeString(referer);
    SysFreeString(message);
    return takeBSTR(token);
}

std::u16string pathSegment(std::u16string_view value) {
    return win32compat::toUTF16(helperlib::encodePathSegment(utf8(value)));
}

std::u16string queryValue(std::u16string_view value) {
    return win32compat::toUTF16(helperlib::encodeQueryValue(utf8(value)));
}

void log(const std::u16string& line, bool ended, bool stamped) {
    WriteToLog(line.c_str(), ended, stamped);
}

} // namespace

// Progress of an upload on the caller's callback, else on a progress window.
struct CWinInetHelper::UploadProgress {
    CWinInetInternetFileCallback* callback = nullptr;
    std::unique_ptr<CWinInetDlg> window;
    bool shown = false;

    void start(std::u16string_view file, std::int64_t total) {
        shown = true;
        const std::u16string caption = helperlib::resourceText(TEXT_UPLOAD_FILE);
        const std::u16string name(file);
        if (callback != nullptr) {
            callback->Start(caption.c_str(), name.c_str(), total);
            return;
        }
        window = std::make_unique<CWinInetDlg>(false, total <= BYTE_UNITS_LIMIT);
        if (window->Create(nullptr))
            window->Start(caption.c_str(), name.c_str(), total);
    }
    void update(std::int64_t done, long secondsLeft, long rate, bool* carryOn) {
        if (callback != nullptr)
            callback->Update(done, secondsLeft, rate, carryOn);
        else if (window)
            window->Update(done, secondsLeft, rate, carryOn);
    }
    // Ended by a stop or a failure: the callback hears it even before its start.
    void abandon() {
        if (callback != nullptr)
            callback->Finish(false);
        else if (window) {
            window->Hide();
            window.reset();
        }
        shown = false;
    }
    // Ended after the last bytes.
    void complete(std::int64_t done) {
        bool ignored = true;
        if (callback != nullptr) {
            callback->Update(done, 1, 1, &ignored);
            callback->Finish(true);
        } else if (window) {
            window->Update(done, 1, 1, &ignored);
            window->Hide();
            window.reset();
        }
        shown = false;
    }
};

bool CWinInetHelper::EscapeFileNameForQuery(LPCWSTR name, std::u16string* escaped) {
    const std::u16string_view value = helperlib::view(name);
    unsigned size = 0;
    // Only a complete conversion counts.
    if (value.empty() || QueryUTF8Size(std::u16string(value).c_str(), 0xFFFFFFFF, &size) != 0)
        return false;
    *escaped = queryValue(value);
    return true;
}

double CWinInetHelper::UploadSeconds() const {
    const double frequency = m_liCounterFrequency > 0 ? static_cast<double>(m_liCounterFrequency) : 1.0;
    return helperlib::clock().seconds() - static_cast<double>(m_liUploadStart) / frequency;
}

void CWinInetHelper::BuildItemForm(LPCWSTR file, LPCWSTR thumbnail, double extent1, double extent2, double extent3,
                                   double extent4, LPCWSTR boundary, bool overwrite, velkUploadType type, LPCWSTR tags,
                                   LPCWSTR snippet, LPCWSTR description, LPCWSTR accessInformation, bool filePart,
                                   std::string* head, std::string* thumbnailSection, std::string* tail) {
    const std::string delimiter = "--" + utf8(helperlib::view(boundary));
    auto field = [&](std::string* out, const char* name, const std::string& value) {
        *out += delimiter + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    const std::u16string path = text(file);
    const bool service = isServiceType(type);
    const std::u16string name = fileNameOf(path);
    const UploadTypeInfo& info = uploadType(type);

    *head = "\r\n";
    if (!service) {
        std::u16string itemName = stemOf(name);
        std::replace(itemName.begin(), itemName.end(), u' ', u'_');
        field(head, "name", utf8(itemName));
    }
    field(head, "type", info.type);
    field(head, "typeKeywords", info.keywords);
    field(head, "description", utf8(lineBreaksAsHtml(helperlib::view(description))));
    field(head, "snippet", utf8(lineBreaksAsHtml(helperlib::view(snippet))));
    field(head, "extent", extentText(extent1, extent2, extent3, extent4));
    field(head, "accessInformation", utf8(lineBreaksAsHtml(helperlib::view(accessInformation))));
    field(head, "spatialReference", "");
    field(head, "overwrite", overwrite ? "true" : "false");
    field(head, "loadFrom", "on");
    field(head, "MAX_FILE_SIZE", "500000");
    if (filePart && FileExists(path.c_str()))
        *head += delimiter + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                 dispositionFileName(name) + "\"\r\nContent-Type: application/x-zip-compressed\r\n\r\n";

    const std::u16string picture = text(thumbnail);
    *thumbnailSection = "\r\n";
    if (!picture.empty() && FileExists(picture.c_str())) {
        const std::u16string pictureName = fileNameOf(picture);
        *thumbnailSection += delimiter + "\r\nContent-Disposition: form-data; name=\"thumbnail\"; filename=\"" +
                             dispositionFileName(pictureName) + "\"\r\nContent-Type: image/" +
                             dispositionFileName(extensionOf(pictureName)) + "\r\n\r\n";
    }

    *tail = "\r\n";
    std::u16string title;
    if (service) {
        field(tail, "url", utf8(path));
        const std::size_t last = path.rfind(u'/');
        if (last != std::u16string::npos)
            title = fileNameOf(std::u16string_view(path).substr(0, last));
    } else {
        title = stemOf(name);
    }
    field(tail, "title", utf8(title));
    field(tail, "tags", utf8(helperlib::view(tags)));
    *tail += delimiter + "--\r\n";
}

namespace {

// Sends a form in one request with an announced length: head, the file's bytes (when given),
// the thumbnail section and bytes (when the thumbnail opens), tail. A file that yields fewer
// bytes than announced fails the send: a body never ends short.
struct FormSender {
    http::Request& request;
    std::vector<char> buffer;

    bool write(const std::string& bytes) { return bytes.empty() || request.write(bytes.data(), bytes.size()); }

    // Sends the file's bytes through the buffer; `afterChunk` (bytes written) answers false to stop.
    enum class Result { Done, WriteFailed, ReadFailed, Stopped };
    Result sendFile(const OpenFile& file, std::int64_t offset, std::int64_t length,
                    const std::function<bool(std::size_t)>& afterChunk) {
        while (length > 0) {
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(length, buffer.size()));
            if (!file.readFull(buffer.data(), chunk, offset))
                return Result::ReadFailed;
            if (!request.write(buffer.data(), chunk))
                return Result::WriteFailed;
            offset += static_cast<std::int64_t>(chunk);
            length -= static_cast<std::int64_t>(chunk);
            if (afterChunk && !afterChunk(chunk))
                return Result::Stopped;
        }
        return Result::Done;
    }
};

} // namespace

int CWinInetHelper::AddItemInMultipartPost(CWinInetRequest& request, LPCWSTR file, LPCWSTR, LPCWSTR thumbnail,
                                           double extent1, double extent2, double extent3, double extent4,
                                           LPCWSTR boundary, bool overwrite, velkUploadType type, LPCWSTR tags,
                                           LPCWSTR snippet, LPCWSTR description, LPCWSTR accessInformation,
                                           bool noFilePart) {
    http::Request* r = request.GetRequest();
    if (r == nullptr)
        return 0;
    std::string head, thumbnailSection, tail;
    BuildItemForm(file, thumbnail, extent1, extent2, extent3, extent4, boundary, overwrite, type, tags, snippet,
                  description, accessInformation, !noFilePart, &head, &thumbnailSection, &tail);
    const OpenFile picture(helperlib::view(thumbnail));
    const std::uint64_t length =
        head.size() + tail.size() +
        (picture.open() ? thumbnailSection.size() + static_cast<std::uint64_t>(picture.size) : 0);
    m_lastTransferError.clear();
    if (!r->beginSend(length)) {
        m_lastTransferError = r->errorText();
        ShowErrorMessage(u"Calling HttpSendRequestEx()");
        return 0;
    }
    FormSender sender{*r, std::vector<char>(static_cast<std::size_t>(m_iBufferSize), 0)};
    sender.write(head);
    if (picture.open()) {
        sender.write(thumbnailSection);
        const FormSender::Result result = sender.sendFile(picture, 0, picture.size, {});
        if (result != FormSender::Result::Done) {
            m_lastTransferError = r->errorText();
            r->abort();
            if (result == FormSender::Result::WriteFailed)
                ShowErrorMessage(u"Calling InternetWriteFile()");
            return 0;
        }
    }
    sender.write(tail);
    if (!r->endSend()) {
        m_lastTransferError = r->errorText();
        ShowErrorMessage(u"Calling HttpEndRequest()");
        return 0;
    }
    return 1;
}

int CWinInetHelper::UploadFileInMultipartPost(CWinInetInternetFileCallback* callback, CWinInetRequest& request,
                                              LPCWSTR file, LPCWSTR thumbnail, double extent1, double extent2,
                                              double extent3, double extent4, LPCWSTR boundary, bool overwrite,
                                              velkUploadType type, LPCWSTR tags, LPCWSTR snippet, LPCWSTR description,
                                              LPCWSTR accessInformation) {
    http::Request* r = request.GetRequest();
    if (r == nullptr)
        return 0;
    std::string head, thumbnailSection, tail;
    BuildItemForm(file, thumbnail, extent1, extent2, extent3, extent4, boundary, overwrite, type, tags, snippet,
                  description, accessInformation, true, &head, &thumbnailSection, &tail);
    const OpenFile content(helperlib::view(file));
    const OpenFile picture(helperlib::view(thumbnail));
    const std::int64_t total = static_cast<std::int64_t>(head.size() + tail.size()) +
                               (content.open() ? content.size : 0) +
                               (picture.open() ? static_cast<std::int64_t>(thumbnailSection.size()) + picture.size : 0);
    helperlib::Clock& clock = helperlib::clock();
    const double startTime = clock.seconds();
    m_lastTransferError.clear();
    if (!r->beginSend(static_cast<std::uint64_t>(total))) {
        m_lastTransferError = r->errorText();
        ShowErrorMessage(u"Calling HttpSendRequestEx()");
        return 0;
    }
    ui::UIProvider& ui = ui::provider();
    UploadProgress progress;
    progress.callback = callback;
    const std::u16string fileText = fileNameOf(helperlib::view(file));
    std::int64_t sent = 0;
    long rate = 0;
    long secondsLeft = -1;
    double lastRateTime = 0;
    double lastTick = clock.seconds() - startTime;
    FormSender sender{*r, std::vector<char>(static_cast<std::size_t>(GetTransferBufferSize()), 0)};
    // A failed write, or a file that yields fewer bytes than announced: the progress ends.
    auto failed = [&](FormSender::Result result) {
        m_lastTransferError = r->errorText();
        r->abort();
        if (callback != nullptr || progress.shown)
            progress.abandon();
        if (result == FormSender::Result::WriteFailed)
            ShowErrorMessage(u"Calling InternetWriteFile()");
        return 0;
    };
    sender.write(head);
    sent += static_cast<std::int64_t>(head.size());
    if (content.open()) {
        bool carryOn = true;
        const FormSender::Result result = sender.sendFile(content, 0, content.size, [&](std::size_t written) {
            sent += static_cast<std::int64_t>(written);
            const double now = clock.seconds() - startTime;
            if (now > lastTick + 1.0) {
                lastTick = now;
                if (now > lastRateTime + 5.0) {
                    rate = static_cast<long>(static_cast<double>(sent) / now);
                    lastRateTime = now;
                }
                if (total > 0 && rate != 0)
                    secondsLeft = static_cast<long>((total - sent) / rate);
                if (now > 1.5 && !progress.shown)
                    progress.start(fileText, total);
                if (progress.shown)
                    progress.update(sent, secondsLeft, rate, &carryOn);
                ui.dispatchPendingMessage();
                if (!carryOn)
                    return false;
            }
            ui.dispatchPendingMessage();
            return true;
        });
        if (result == FormSender::Result::Stopped) {
            r->abort();
            progress.abandon();
            return 2;
        }
        if (result != FormSender::Result::Done)
            return failed(result);
    }
    if (picture.open()) {
        sender.write(thumbnailSection);
        const FormSender::Result result = sender.sendFile(picture, 0, picture.size, [&](std::size_t written) {
            sent += static_cast<std::int64_t>(written);
            return true;
        });
        if (result != FormSender::Result::Done)
            return failed(result);
        if (progress.shown) {
            bool ignored = true;
            progress.update(sent, 0, 0, &ignored);
            ui.dispatchPendingMessage();
        }
    }
    sender.write(tail);
    sent += static_cast<std::int64_t>(tail.size());
    if (progress.shown) {
        progress.complete(sent);
        ui.dispatchPendingMessage();
    }
    if (!r->endSend()) {
        m_lastTransferError = r->errorText();
        ShowErrorMessage(u"Calling HttpEndRequest()");
        return 0;
    }
    return 1;
}

int CWinInetHelper::Upload(CWinInetInternetFileCallback* callback, LPCWSTR agent, LPCWSTR url, LPCWSTR referer,
                           LPCWSTR file, LPCWSTR thumbnail, double extent1, double extent2, double extent3,
                           double extent4, bool overwrite, bool, velkUploadType type, LPCWSTR tags, LPCWSTR snippet,
                           LPCWSTR description, LPCWSTR accessInformation, long*, BSTR* errorMessage, BSTR* itemId) {
    try {
        if (uploadType(type).checkedInOne) {
            if (!FileExists(file))
                return 9;
            if (FileSize64(file) > UPLOAD_SIZE_LIMIT)
                return 11;
        }
        CWinInetRequest request;
        int result = request.OpenRequest(url, agent, referer, velkRequestTypeMultipartPost, nullptr);
        if (result != 1)
            return result;
        const std::u16string boundary(helperlib::view(request.GetBoundary()));
        result =
            UploadFileInMultipartPost(callback, request, file, thumbnail, extent1, extent2, extent3, extent4,
                                      boundary.c_str(), overwrite, type, tags, snippet, description, accessInformation);
        if (result != 1)
            return result;
        const std::u16string answer = win32compat::toUTF16(readAnswer(*request.GetRequest()));
        std::u16string id;
        const bool succeeded = itemAnswerSucceeded(answer, &id);
        BSTR found = nullptr;
        if (ReadStringFromJSON(answer.c_str(), u"id", &found))
            storeOut(itemId, takeBSTR(found));
        if (!succeeded) {
            storeOut(errorMessage, errorMessageOf(answer));
            return 30;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int CWinInetHelper::Update(CWinInetInternetFileCallback*, LPCWSTR agent, LPCWSTR token, LPCWSTR referer, BSTR itemId,
                           LPCWSTR file, LPCWSTR, LPCWSTR thumbnail, double extent1, double extent2, double extent3,
                           double extent4, bool overwrite, bool, velkUploadType type, LPCWSTR tags, LPCWSTR snippet,
                           LPCWSTR description, LPCWSTR accessInformation, long*, BSTR* errorMessage) {
    try {
        const std::u16string name = fileNameOf(helperlib::view(file));
        unsigned size = 0;
        if (QueryUTF8Size(name.c_str(), 0xFFFFFFFF, &size) != 0)
            return 0;
        const std::u16string item = itemId != nullptr ? std::u16string(itemId, SysStringLen(itemId)) : std::u16string();
        const std::u16string address = sharingBaseUrl() + u"sharing/content/users/" + pathSegment(currentUser()) +
                                       u"/items/" + pathSegment(item) + u"/update?token=" +
                                       queryValue(helperlib::view(token)) + u"&f=json";
        if (uploadType(type).checkedInOne && !FileExists(file))
            return 9;
        m_liCounterFrequency = COUNTER_FREQUENCY;
        m_liUploadStart = static_cast<std::int64_t>(helperlib::clock().seconds() * COUNTER_FREQUENCY);
        m_lSecondsLeft = -1;
        m_llBytesSent = 0;
        m_iBufferSize = GetTransferBufferSize();
        log(u"Updating item info", true, true);
        CWinInetRequest request;
        if (request.OpenRequest(address.c_str(), agent, referer, velkRequestTypeMultipartPost, nullptr) != 1)
            return 30;
        const std::u16string boundary(helperlib::view(request.GetBoundary()));
        if (AddItemInMultipartPost(request, file, nullptr, thumbnail, extent1, extent2, extent3, extent4,
                                   boundary.c_str(), overwrite, type, tags, snippet, description, accessInformation,
                                   true) == 0)
            return 0;
        const std::u16string answer = win32compat::toUTF16(readAnswer(*request.GetRequest()));
        bool success = false;
        if (!ReadBoolFromJSON(answer.c_str(), u"success", &success) || !success) {
            storeOut(errorMessage, errorMessageOf(answer));
            return 30;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int CWinInetHelper::UploadFilePartInMultipartPost(CWinInetRequest& request, UploadProgress& progress, LPCWSTR file,
                                                  std::int64_t offset, std::int64_t partNumber) {
    http::Request* r = request.GetRequest();
    if (r == nullptr)
        return 0;
    const std::string delimiter = "--" + utf8(helperlib::view(request.GetBoundary()));
    const std::string head = delimiter + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                             dispositionFileName(fileNameOf(helperlib::view(file))) +
                             "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    const std::string tail = "\r\n" + delimiter + "\r\nContent-Disposition: form-data; name=\"partNum\"\r\n\r\n" +
                             std::to_string(partNumber) + "\r\n" + delimiter + "--\r\n";
    const OpenFile content(helperlib::view(file));
    if (!content.open())
        return 0;
    if (offset < 0 || offset > content.size)
        return 30;
    const std::int64_t length = std::min(m_llPartSize, content.size - offset);
    m_lastTransferError.clear();
    if (!r->beginSend(head.size() + tail.size() + static_cast<std::uint64_t>(length))) {
        m_lastTransferError = r->errorText();
        ShowErrorMessage(u"Calling HttpSendRequestEx()");
        return 0;
    }
    ui::UIProvider& ui = ui::provider();
    double lastTick = UploadSeconds();
    double lastRateTime = 0;
    long rate = 0;
    FormSender sender{*r, std::vector<char>(static_cast<std::size_t>(m_iBufferSize), 0)};
    sender.write(head);
    bool carryOn = true;
    const FormSender::Result result = sender.sendFile(content, offset, length, [&](std::size_t written) {
        m_llBytesSent += static_cast<std::int64_t>(written);
        const double now = UploadSeconds();
        if (now > lastTick + 1.0) {
            lastTick = now;
            if (now > lastRateTime + 5.0) {
                rate = static_cast<long>(static_cast<double>(m_llBytesSent) / now);
                lastRateTime = now;
            }
            if (content.size > 0 && rate != 0)
                m_lSecondsLeft = static_cast<long>((content.size - m_llBytesSent) / rate);
            progress.update(m_llBytesSent, m_lSecondsLeft, rate, &carryOn);
            ui.dispatchPendingMessage();
            if (!carryOn)
                return false;
        }
        ui.dispatchPendingMessage();
        return true;
    });
    if (result == FormSender::Result::Stopped) {
        r->abort();
        progress.abandon();
        return 2;
    }
    if (result != FormSender::Result::Done) {
        m_lastTransferError = r->errorText();
        r->abort();
        if (result == FormSender::Result::WriteFailed)
            ShowErrorMessage(u"Calling InternetWriteFile()");
        return 0;
    }
    sender.write(tail);
    if (!r->endSend()) {
        m_lastTransferError = r->errorText();
        ShowErrorMessage(u"Calling HttpEndRequest()");
        return 0;
    }
    const std::u16string answer = win32compat::toUTF16(readAnswer(*r));
    std::u16string id;
    if (itemAnswerSucceeded(answer, &id))
        return 1;
    int code = 0;
    std::u16string details;
    const std::u16string message = errorMessageOf(answer, &code, &details);
    std::u16string error;
    if (!message.empty())
        error = u" Message : " + message;
    if (!details.empty())
        error += u"  Details : " + details;
    helperlib::replaceBSTR(&m_bstrPartError, error);
    return code == TOKEN_INVALID ? 40 : 30;
}

int CWinInetHelper::UploadInParts(CWinInetInternetFileCallback* callback, LPCWSTR agent, LPCWSTR token, LPCWSTR referer,
                                  LPCWSTR file, LPCWSTR folder, LPCWSTR thumbnail, double extent1, double extent2,
                                  double extent3, double extent4, bool overwrite, bool, velkUploadType type,
                                  LPCWSTR tags, LPCWSTR snippet, LPCWSTR description, LPCWSTR accessInformation, long*,
                                  BSTR* errorMessage, BSTR* itemId) {
    try {
        const std::u16string fileText = fileNameOf(helperlib::view(file));
        std::u16string currentToken(helperlib::view(token));
        std::u16string prefix = sharingBaseUrl() + u"sharing/content/users/" + pathSegment(currentUser());
        if (const std::u16string_view f = helperlib::view(folder); !f.empty())
            prefix += u"/" + pathSegment(f);
        std::u16string escaped;
        if (!EscapeFileNameForQuery(fileText.c_str(), &escaped))
            escaped = queryValue(fileText);
        const std::u16string addItem = prefix + u"/addItem?token=" + queryValue(currentToken) + u"&f=json" +
                                       u"&async=true" + u"&multipart=true" + u"&filename=" + escaped;
        if (uploadType(type).checkedInParts && !FileExists(file))
            return 9;
        // Sizes read once: a setting changed during the upload moves no part.
        m_llPartSize = std::max<std::int64_t>(GetUploadPartSize(), 1);
        m_iBufferSize = GetTransferBufferSize();
        m_liCounterFrequency = COUNTER_FREQUENCY;
        m_liUploadStart = static_cast<std::int64_t>(helperlib::clock().seconds() * COUNTER_FREQUENCY);
        m_lSecondsLeft = -1;
        m_llBytesSent = 0;
        log(u"Uploading file in Multiple Parts", true, true);
        CWinInetRequest request;
        if (request.OpenRequest(addItem.c_str(), agent, referer, velkRequestTypeMultipartPost, nullptr) != 1)
            return 30;
        {
            const std::u16string boundary(helperlib::view(request.GetBoundary()));
            if (AddItemInMultipartPost(request, file, nullptr, thumbnail, extent1, extent2, extent3, extent4,
                                       boundary.c_str(), overwrite, type, tags, snippet, description, accessInformation,
                                       false) == 0)
                return 0;
        }
        std::u16string item;
        {
            const std::u16string answer = win32compat::toUTF16(readAnswer(*request.GetRequest()));
            if (!itemAnswerSucceeded(answer, &item)) {
                storeOut(errorMessage, errorMessageOf(answer));
                return 30;
            }
        }
        log(u"Multipart post started", true, true);
        const std::u16string itemPrefix = prefix + u"/items/" + pathSegment(item);
        std::u16string addPart = itemPrefix + u"/addPart?token=" + queryValue(currentToken) + u"&f=json";
        const std::int64_t fileSize = std::max<std::int64_t>(FileSize64(file), 0);
        {
            const std::string digits = std::to_string(fileSize);
            std::u16string mask;
            for (std::size_t i = 0; i < digits.size(); ++i) {
                if (i > 0 && (digits.size() - i) % 3 == 0)
                    mask += u',';
                mask += u'#';
            }
            const std::u16string grouped =
                takeBSTR(ApplyFormatMask(helperlib::fromASCII(digits).c_str(), mask.c_str()));
            log(u"File Size " + grouped, true, true);
        }
        UploadProgress progress;
        progress.callback = callback;
        progress.start(fileText, fileSize);

        bool cancelled = false;
        std::int64_t offset = 0;
        std::int64_t partNumber = 1;
        int successesInRow = 0;
        int failures = 0;
        while (offset < fileSize) {
            const std::int64_t sentBefore = m_llBytesSent;
            helperlib::replaceBSTR(&m_bstrPartError, u"");
            log(u"Part " + helperlib::fromASCII(std::to_string(partNumber)) + u" uploading ...", false, true);
            const int opened =
                request.OpenRequest(addPart.c_str(), agent, referer, velkRequestTypeMultipartPost, nullptr);
            if (opened != 1) {
                // The item waits on the portal: end the display and cancel it.
                progress.abandon();
                const std::u16string cancel = itemPrefix + u"/cancel?token=" + queryValue(freshToken()) + u"&f=json";
                log(u"Cancelling File Upload", true, true);
                CWinInetRequest cancelRequest;
                if (cancelRequest.OpenRequest(cancel.c_str(), agent, referer, velkRequestTypePost, nullptr) == 1) {
                    std::string ignored;
                    MakePostRequest(cancelRequest, &ignored);
                }
                return opened;
            }
            const int result = UploadFilePartInMultipartPost(request, progress, file, offset, partNumber);
            if (result == 1) {
                if (++successesInRow > SUCCESSES_TO_FORGIVE)
                    failures = 0;
                log(u" SUCCESS " + helperlib::fromASCII(std::to_string(m_llBytesSent)), true, false);
                ++partNumber;
                offset += m_llPartSize;
                continue;
            }
            if (result == 2) {
                log(u" USER ABORTED", true, false);
                cancelled = true;
                break;
            }
            if (result == 40) {
                const std::u16string renewed = freshToken();
                if (!renewed.empty()) {
                    currentToken = renewed;
                    addPart = itemPrefix + u"/addPart?token=" + queryValue(currentToken) + u"&f=json";
                }
            }
            log(u" FAILED", true, false);
            if (const std::u16string_view error = helperlib::view(m_bstrPartError); !error.empty()) {
                log(u"Error Details :", false, false);
                log(std::u16string(error), true, false);
            }
            successesInRow = 0;
            if (++failures > MAX_PART_FAILURES) {
                cancelled = true;
                break;
            }
            m_llBytesSent = sentBefore;
        }
        progress.complete(m_llBytesSent);
        ui::provider().dispatchPendingMessage();

        const std::u16string lastToken = queryValue(freshToken());
        if (!cancelled) {
            log(u"Committing File Upload ... ", false, true);
            const std::u16string commit = itemPrefix + u"/commit?token=" + lastToken + u"&f=json";
            CWinInetRequest commitRequest;
            commitRequest.OpenRequest(commit.c_str(), agent, referer, velkRequestTypePost, nullptr);
            std::string response;
            if (MakePostRequest(commitRequest, &response) == 1) {
                const std::u16string answer = win32compat::toUTF16(response);
                BSTR found = nullptr;
                const bool hasId = ReadStringFromJSON(answer.c_str(), u"id", &found);
                if (hasId)
                    item = takeBSTR(found);
                bool success = false;
                if (hasId && ReadBoolFromJSON(answer.c_str(), u"success", &success) && success) {
                    log(u"SUCCESS", true, false);
                } else {
                    log(u"FAILED", true, false);
                    cancelled = true;
                    storeOut(errorMessage, errorMessageOf(answer));
                }
            } else {
                log(u"FAILED", true, false);
                cancelled = true;
            }
        }
        if (cancelled) {
            log(u"Cancelling File Upload", true, true);
            const std::u16string cancel = itemPrefix + u"/cancel?token=" + lastToken + u"&f=json";
            CWinInetRequest cancelRequest;
            if (cancelRequest.OpenRequest(cancel.c_str(), agent, referer, velkRequestTypePost, nullptr) == 1) {
                std::string ignored;
                MakePostRequest(cancelRequest, &ignored);
            }
            return 30;
        }
        storeOut(itemId, item);
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace TervixFileHelperLibEx
