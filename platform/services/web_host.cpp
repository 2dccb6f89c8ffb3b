#include "platform/services/web_host.h"

#include <emscripten.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/log/log.h"

// The page's side. Strings cross as UTF-8 pointers; results come back as numbers, or
// as strings the C++ side frees.

// The EM_JS bodies below are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(int, salon_open_url, (const char* url), {
  window.open(UTF8ToString(url), "_blank", "noopener");
  return 1;  // with "noopener" the browser returns no window even when it opened one
});

EM_JS(int, salon_copy_text, (const char* text), {
  if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
  navigator.clipboard.writeText(UTF8ToString(text)).catch(e => console.warn("clipboard: " + e));
  return 1;
});

// Shares the files (read from the game's file system) with the Web Share API when the
// browser can share them; otherwise downloads each one and copies the link.
EM_JS(void, salon_share, (const char* files, const char* subject, const char* text, const char* link), {
  const names = UTF8ToString(files).split("\n").filter(n => n.length > 0);
  const title = UTF8ToString(subject);
  const words = UTF8ToString(text);
  const url = UTF8ToString(link);
  const pictures = [];
  for (const path of names) {
    try {
      const bytes = FS.readFile(path);
      const name = path.substring(path.lastIndexOf("/") + 1);
      pictures.push(new File([bytes], name, { type: name.endsWith(".png") ? "image/png" : "application/octet-stream" }));
    } catch (e) {
      console.warn("share: " + path + " cannot be read: " + e);
    }
  }
  const fallback = () => {
    for (const file of pictures) {
      const a = document.createElement("a");
      a.href = URL.createObjectURL(file);
      a.download = file.name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }
    if (url && navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(url).catch(e => console.warn("clipboard: " + e));
  };
  const data = { title: title, text: words, files: pictures };
  if (navigator.share && navigator.canShare && navigator.canShare(data)) {
    navigator.share(data).catch(e => { if (e.name !== "AbortError") fallback(); });
  } else {
    fallback();
  }
});

// The fetches, by URL: the last answer that finished and whether one is running.
EM_JS(void, salon_fetch_start, (const char* address, int timeoutMs, int maxChars), {
  const url = UTF8ToString(address);
  const all = Module.salonFetches || (Module.salonFetches = {});
  const entry = all[url] || (all[url] = { running: false, answer: null });
  if (entry.running) return;
  entry.running = true;
  const stop = new AbortController();
  const timer = setTimeout(() => stop.abort(), timeoutMs);
  const finish = answer => {
    clearTimeout(timer);
    entry.answer = answer;
    entry.running = false;
  };
  fetch(url, { signal: stop.signal, redirect: "follow", cache: "no-store" })
    .then(async response => {
      // Only the first characters matter; the rest of the body is never read.
      let body = "";
      if (response.body) {
        const reader = response.body.getReader();
        const decoder = new TextDecoder();
        while (body.length < maxChars) {
          const piece = await reader.read();
          if (piece.done) break;
          body += decoder.decode(piece.value, { stream: true });
        }
        reader.cancel().catch(() => {});
      }
      finish({ failure: 0, status: response.status, body: body });
    })
    .catch(e => finish({ failure: e.name === "AbortError" ? 2 : 1, status: 0, body: String(e) }));
});

// The last answer as "failure status body" (failure 0 none, 1 refused, 2 timed out),
// or null when no fetch of the URL has finished.
EM_JS(char*, salon_fetch_answer, (const char* address), {
  const entry = (Module.salonFetches || {})[UTF8ToString(address)];
  if (!entry || !entry.answer) return 0;
  const a = entry.answer;
  const text = a.failure + " " + a.status + " " + a.body;
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
// clang-format on

namespace eng {
namespace {

constexpr int kBodyChars = 80;  // enough for the probe's reader

int Millis(std::chrono::milliseconds ms) { return static_cast<int>(ms.count()); }

}  // namespace

bool WebUrlOpener::Launch(const std::string& url) { return salon_open_url(url.c_str()) != 0; }

bool WebClipboard::SetText(std::string_view text) {
  if (salon_copy_text(std::string(text).c_str()) != 0) return true;
  log::Error("host: this browser has no clipboard for the page");
  return false;
}

void WebShareSheet::Show(ShareRequest request) {
  std::string files;
  for (const auto& f : request.files) files += f.string() + "\n";
  const std::string link(FindLink(request.text));
  salon_share(files.c_str(), request.subject.c_str(), request.text.c_str(), link.c_str());
}

void WebHttpClient::Prefetch(std::string_view url) {
  salon_fetch_start(std::string(url).c_str(), Millis(kTotalTimeout), kBodyChars);
}

HttpResult WebHttpClient::Get(std::string_view url, const HttpBodyReader& body) {
  const std::string address(url);
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0)
    return {HttpFailure::BadUrl, 0, false, "not an http or https URL: " + address};
  char* raw = salon_fetch_answer(address.c_str());
  Prefetch(address);  // the answer for the next ask
  if (!raw) return {HttpFailure::TimedOut, 0, false, "no answer from the browser yet"};
  std::string answer(raw);
  std::free(raw);
  char* rest = nullptr;
  const long failure = std::strtol(answer.c_str(), &rest, 10);
  const long status = std::strtol(rest, &rest, 10);
  const std::string text = *rest == ' ' ? std::string(rest + 1) : std::string();
  if (failure == 1) return {HttpFailure::Refused, 0, false, text};
  if (failure == 2) return {HttpFailure::TimedOut, 0, false, "no answer within the bound"};
  const bool stopped = !text.empty() && !body(text);
  return {HttpFailure::None, static_cast<int>(status), stopped, {}};
}

}  // namespace eng
