#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "camera_web/camera_credential_file.h"
#include "camera_web/http_credential.h"

// The program's camera logins, shared by every thread: the default credential,
// which every camera gets unless it has a login of its own, and the cameras'
// own logins by MAC address. Every function takes the store's lock for a moment
// and may be called on any thread; none of them waits for anything else. The
// default is DefaultHttpCredential() until it is set or loaded.

// Reads the user's credential file for the default and the camera credential
// file for the cameras' own logins (once, at program start), writing each
// file's notice, if any, to standard error after program_name.
void LoadHttpCredential(std::string_view program_name = "velarion");

// The default credential.
void SetHttpCredential(const HttpCredential& credential);
HttpCredential CurrentHttpCredential();

// What a request to the camera with the MAC address mac (any case, ":" or "-")
// presents: the camera's own login, or the default when it has none or mac is
// empty or not a MAC address.
HttpCredential HttpCredentialFor(std::string_view mac);
// The camera's own login, or nothing.
std::optional<HttpCredential> OwnHttpCredential(std::string_view mac);

// Gives the camera with mac a login of its own; false, changing nothing, when
// mac is not a MAC address.
bool SetOwnHttpCredential(std::string_view mac, const HttpCredential& credential);
// The camera with mac gets the default again.
void ForgetOwnHttpCredential(std::string_view mac);

// Every camera's own login, and replacing them all.
CameraCredentials OwnHttpCredentials();
void SetOwnHttpCredentials(CameraCredentials credentials);
