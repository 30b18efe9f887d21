/*
 * Helpers that ask the camera simulator questions over its control channel. Each request is built
 * as JSON text and sent through SimControlRequest. Values are picked out of the JSON reply by text
 * search for "key": followed by the value, not by a parser, so the reply must put ": " after every
 * key. String values may hold only simple escapes, and request and datagram lists come
 * base64-encoded and are decoded here.
 */
#include "tests/support/sim_camera.h"

#include <array>
#include <cstdint>

#include "tests/support/sim_control.h"

namespace {

// Position just after `"key": ` in response, or npos.
std::size_t ValueStart(std::string_view response, std::string_view key) {
  // The key is matched with its quotes and the following ": ", so key ok looks for "ok": and only
  // its first occurrence counts.
  std::string member = "\"";
  member.append(key).append("\": ");
  std::size_t found = response.find(member);
  return found == std::string_view::npos ? found : found + member.size();
}

// The string starting at the quote at position; its end position (after the
// closing quote) is stored in end.
std::optional<std::string> ReadString(std::string_view text, std::size_t position,
                                      std::size_t& end) {
  if (position >= text.size() || text[position] != '"') {
    return std::nullopt;
  }
  std::string value;
  // Escapes keep the next character as it is: the text "a\"b" in quotes gives a"b. When no closing
  // quote follows, end is left untouched and nullopt is returned.
  for (std::size_t i = position + 1; i < text.size(); ++i) {
    if (text[i] == '"') {
      end = i + 1;
      return value;
    }
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;  // the responses hold only simple escapes such as \" and \\.
    }
    value += text[i];
  }
  return std::nullopt;
}

std::string DecodeBase64(std::string_view text) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t bits = 0;
  int count = 0;
  // Each character adds 6 bits, and once 8 are gathered the top 8 of them become a byte. Example:
  // "TQ==" gives T=19, then Q=16, so bits=1232 and count=12, which emits (1232>>4)&0xFF=77, i.e.
  // "M". The leftover 4 bits and the '=' are dropped.
  for (char c : text) {
    std::size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) {
      continue;  // padding
    }
    // Older bits shifted out of the 32-bit value do no harm, since only the low count+8 bits are
    // ever read.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

// rest must start with ", " and hold valid JSON members; op goes in unescaped.
std::string CameraRequest(std::string_view op, int camera, std::string_view rest = {}) {
  return SimControlRequest("{\"op\": \"" + std::string(op) +
                           "\", \"camera\": " + std::to_string(camera) + std::string(rest) + "}");
}

}  // namespace

std::optional<std::string> SimResponseValue(std::string_view response, std::string_view key) {
  std::size_t start = ValueStart(response, key);
  if (start == std::string_view::npos) {
    return std::nullopt;
  }
  std::size_t end = 0;
  // Other values run to the next ',', '}' or ']': "ok": true} gives "true".
  if (response.substr(start, 1) == "\"") {
    return ReadString(response, start, end);
  }
  // With no terminator found, end is npos, and substr clamps to the rest of the response.
  end = response.find_first_of(",}]", start);
  return std::string(response.substr(start, end - start));
}

std::vector<std::string> SimResponseStrings(std::string_view response, std::string_view key) {
  std::vector<std::string> values;
  std::size_t position = ValueStart(response, key);
  // Only an array is read; non-string items are skipped character by character and add nothing.
  if (position == std::string_view::npos || response.substr(position, 1) != "[") {
    return values;
  }
  ++position;
  while (position < response.size() && response[position] != ']') {
    if (response[position] == '"') {
      // ReadString writes back into position, moving it past the closing quote. An unterminated
      // string stops the loop but keeps the earlier values.
      std::optional<std::string> value = ReadString(response, position, position);
      if (!value) {
        break;
      }
      values.push_back(*value);
    } else {
      ++position;  // separators
    }
  }
  return values;
}

bool SimSucceeded(std::string_view response) {
  // A missing "ok" compares unequal to "true", so it counts as failure.
  return SimResponseValue(response, "ok") == "true";
}

bool SetSimCameraOptions(int camera, std::string_view options) {
  // options is inserted verbatim as JSON text.
  return SimSucceeded(CameraRequest("set", camera, ", \"options\": " + std::string(options)));
}

std::vector<std::string> SimCameraRequests(int camera, bool clear) {
  std::vector<std::string> requests = SimResponseStrings(
      CameraRequest("requests", camera, clear ? ", \"clear\": true" : ""), "requests");
  for (std::string& request : requests) {
    request = DecodeBase64(request);
  }
  return requests;
}

std::optional<SimDiscoveryCounts> SimCameraCounts(int camera) {
  std::string response = CameraRequest("counts", camera);
  auto search = SimResponseValue(response, "search");
  auto probe = SimResponseValue(response, "probe");
  auto msearch = SimResponseValue(response, "msearch");
  // Any missing count, or ok not true, gives nullopt; a non-numeric value makes stoi throw.
  if (!SimSucceeded(response) || !search || !probe || !msearch) {
    return std::nullopt;
  }
  return SimDiscoveryCounts{std::stoi(*search), std::stoi(*probe), std::stoi(*msearch)};
}

bool SimAnnounce(int camera, std::string_view message, std::string_view to) {
  // message and to are inserted unescaped, so they must contain no quote or backslash.
  return SimSucceeded(CameraRequest(
      "announce", camera,
      ", \"message\": \"" + std::string(message) + "\", \"to\": \"" + std::string(to) + "\""));
}

std::string SimCameraSettings(int camera) {
  return CameraRequest("settings", camera);
}

std::optional<SimCameraIdentity> SimCameraIdentityOf(int camera) {
  std::string response = SimControlRequest(R"({"op": "list"})");
  // The trailing comma keeps camera 1 from matching "index": 10. Values are then read from that
  // point on, so they are the first ones after this entry's index.
  std::size_t entry = response.find("\"index\": " + std::to_string(camera) + ",");
  if (!SimSucceeded(response) || entry == std::string::npos) {
    return std::nullopt;
  }
  std::string_view described = std::string_view(response).substr(entry);
  auto address = SimResponseValue(described, "address");
  auto web_port = SimResponseValue(described, "web_port");
  auto mac = SimResponseValue(described, "mac");
  auto uuid = SimResponseValue(described, "uuid");
  if (!address || !web_port || !mac || !uuid) {
    return std::nullopt;
  }
  return SimCameraIdentity{*address, std::stoi(*web_port), *mac, *uuid};
}

std::vector<std::string> SimCameraDatagrams(int camera, bool clear) {
  std::vector<std::string> datagrams = SimResponseStrings(
      CameraRequest("datagrams", camera, clear ? ", \"clear\": true" : ""), "datagrams");
  for (std::string& datagram : datagrams) {
    datagram = DecodeBase64(datagram);
  }
  return datagrams;
}

std::optional<std::vector<std::string>> SimCameraRefusals(int camera, bool clear) {
  std::string response = CameraRequest("refusals", camera, clear ? ", \"clear\": true" : "");
  std::optional<std::string> refused = SimResponseValue(response, "refused");
  if (!SimSucceeded(response) || !refused) {
    return std::nullopt;
  }
  std::vector<std::string> refusals;
  // Each refusal is one object: read its members from where it starts.
  std::string_view rest(response);
  // Cutting rest just past the '{' means the next find moves on to the following object, while
  // SimResponseValue finds this object's members first.
  for (std::size_t found = rest.find("{\"protocol\": "); found != std::string_view::npos;
       found = rest.find("{\"protocol\": ")) {
    rest = rest.substr(found + 1);
    refusals.push_back(SimResponseValue(rest, "protocol").value_or("") + ": " +
                       SimResponseValue(rest, "reason").value_or(""));
  }
  // The simulator keeps the last ones only: the count tells of the others.
  std::size_t count = std::stoul(*refused);
  if (count > refusals.size()) {
    refusals.insert(refusals.begin(), count - refusals.size(), "(an earlier one, no longer kept)");
  }
  return refusals;
}

std::vector<std::string> SimRefusals(bool clear) {
  std::string listing = SimControlRequest(R"({"op": "list"})");
  if (!SimSucceeded(listing)) {
    return {"the simulator could not be asked for its cameras"};
  }
  std::vector<std::string> refusals;
  // The n-th "index" found is treated as camera n, whatever number it carries.
  int camera = 0;
  for (std::size_t at = listing.find("\"index\": "); at != std::string::npos;
       at = listing.find("\"index\": ", at + 1), ++camera) {
    std::string name = "camera " + std::to_string(camera);
    std::optional<std::vector<std::string>> of_camera = SimCameraRefusals(camera, clear);
    if (!of_camera) {
      // A camera that could not be asked is noted, and the loop goes on with the rest.
      refusals.push_back(name + " could not be asked");
      continue;
    }
    for (const std::string& refusal : *of_camera) {
      refusals.push_back(name + " " + refusal);
    }
  }
  return refusals;
}

std::vector<SimFirmwareUpload> SimCameraUploads(int camera, bool clear) {
  std::string response = CameraRequest("uploads", camera, clear ? ", \"clear\": true" : "");
  std::vector<SimFirmwareUpload> uploads;
  // Each upload is one object: read its members from where its name starts.
  std::string_view rest(response);
  for (std::size_t found = rest.find("{\"filename\": "); found != std::string_view::npos;
       found = rest.find("{\"filename\": ")) {
    rest = rest.substr(found + 1);
    SimFirmwareUpload upload;
    upload.FileName = SimResponseValue(rest, "filename").value_or("");
    // A missing length gives -1, and a missing ok reads as false.
    upload.Length = std::stoll(SimResponseValue(rest, "length").value_or("-1"));
    upload.Sha256 = SimResponseValue(rest, "sha256").value_or("");
    upload.Ok = SimResponseValue(rest, "ok") == "true";
    uploads.push_back(upload);
  }
  return uploads;
}
