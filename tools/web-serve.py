#!/usr/bin/env python3
"""Serves the web build on 127.0.0.1 for trying it out and for the browser tests.

The page runs threads, which browsers allow only on a cross-origin isolated page: every answer
carries the two headers that make it so. The wasm file gets its own MIME type so the browser
compiles it while it downloads.
"""
import argparse
import functools
import http.server


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                      ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--folder", required=True)
    arguments = parser.parse_args()
    handler = functools.partial(IsolatedHandler, directory=arguments.folder)
    with http.server.ThreadingHTTPServer((arguments.bind, arguments.port), handler) as server:
        server.serve_forever()


if __name__ == "__main__":
    main()
