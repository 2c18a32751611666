#!/usr/bin/env python3
"""Runs one end-to-end case of --submit: real git repositories and a real HTTP server.

A case directory holds what run_case.py reads (cmd, stdin, expected_stdout,
expected_stderr, expected_exit) and:
  git_setup            optional: the steps that build the scratch directory, one a line:
                         repo DIR BRANCH   a repository DIR (vantu runs in it) with one commit
                         dir DIR           a plain directory DIR to run in instead
                         origin            a bare repository as "origin", the branch pushed to it
                                           with its upstream set
                         origin-unpushed   a bare "origin" with nothing pushed to it
                         upstream-remote NAME  one more bare repository, as the remote NAME
                                           (which may look like an option), the branch
                                           pushed to it and its upstream moved there
                         commit            a local commit, not pushed
                         remote-commit     a commit pushed to origin from another clone, fetched
                         stage / modify    a change to a tracked file, staged / not staged
                         untracked         a new file that git does not track
                         subdir DIR        a committed subdirectory; vantu runs in it
                         token MODE TEXT   the token file (TEXT with Python escapes, like \\n)
                         token-link        the token file as a symbolic link to another file
                         token-hardlink    the token file as a hard link to another file
                         no-git            vantu runs with a PATH that holds no git
  answer               optional: the server's answer: the status, header lines, an empty
                       line and the body (default: 200 and "Submission accepted")
  expected_request     optional: the one request the server must get: "METHOD PATH", the
                       Content-Type line, an empty line and the raw body; without it the
                       server must get no request at all
  expected_token_file  optional: the bytes of .token after the run; its mode must be 0600
In cmd and the expected files {PORT} stands for the server's port and {SCRATCH} for the
scratch directory (in the request body: its percent-encoded form). Nothing reaches the
network: origin is a local path and the server listens on 127.0.0.1.
"""
import http.server
import os
import stat
import subprocess
import sys
import tempfile
import threading
import urllib.parse

from run_case import outputs_match, read_optional, show_diff

FIXED_DATE = "2024-01-02T03:04:05+00:00"


class Scratch:
    def __init__(self, root):
        self.root = root
        self.repo = None
        self.run_dir = root
        self.branch = None
        self.path = os.environ.get("PATH", "")
        self.env = dict(os.environ, HOME=os.path.join(root, "home"), GIT_CONFIG_NOSYSTEM="1",
                        GIT_CEILING_DIRECTORIES=os.path.dirname(root), GIT_TERMINAL_PROMPT="0",
                        GIT_AUTHOR_DATE=FIXED_DATE, GIT_COMMITTER_DATE=FIXED_DATE,
                        LC_ALL="C.UTF-8", TERM="dumb", no_proxy="127.0.0.1", NO_PROXY="127.0.0.1")
        for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
            self.env.pop(name, None)
        os.makedirs(self.env["HOME"])

    def git(self, *args, cwd=None):
        subprocess.run(["git", *args], cwd=cwd or self.repo, env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def commit_file(self, name, text, cwd=None):
        with open(os.path.join(cwd or self.repo, name), "w", encoding="utf-8") as f:
            f.write(text)
        self.git("add", name, cwd=cwd)
        self.git("commit", "-q", "-m", "change " + name, cwd=cwd)

    def branch_refspec(self):
        ref = "refs/heads/" + self.branch
        return ref + ":" + ref

    def step(self, words, rest):
        verb = words[0]
        origin = os.path.join(self.root, "origin.git")
        if verb == "repo":
            self.repo = self.run_dir = os.path.join(self.root, words[1])
            self.branch = words[2]
            os.makedirs(self.repo)
            # The branch named through its ref, so that any name works, even one like an option.
            self.git("init", "-q")
            self.git("symbolic-ref", "HEAD", "refs/heads/" + self.branch)
            self.git("config", "user.name", "Test User")
            self.git("config", "user.email", "test@example.org")
            self.commit_file("README.md", "A challenge\n")
        elif verb == "dir":
            self.run_dir = os.path.join(self.root, words[1])
            os.makedirs(self.run_dir)
        elif verb in ("origin", "origin-unpushed"):
            self.git("init", "-q", "--bare", origin, cwd=self.root)
            self.git("remote", "add", "origin", origin)
            if verb == "origin":
                self.git("push", "-q", "-u", "origin", self.branch_refspec())
        elif verb == "upstream-remote":
            remote = os.path.join(self.root, words[1] + ".git")
            self.git("init", "-q", "--bare", remote, cwd=self.root)
            self.git("remote", "add", "--", words[1], remote)
            self.git("push", "-q", "-u", "--", words[1], self.branch_refspec())
        elif verb == "commit":
            self.commit_file("local.txt", "not pushed\n")
        elif verb == "remote-commit":
            other = os.path.join(self.root, "other")
            self.git("clone", "-q", "-b", self.branch, origin, other, cwd=self.root)
            self.git("config", "user.name", "Other User", cwd=other)
            self.git("config", "user.email", "other@example.org", cwd=other)
            self.commit_file("remote.txt", "pushed by another\n", cwd=other)
            self.git("push", "-q", "origin", self.branch, cwd=other)
            self.git("fetch", "-q")
        elif verb in ("stage", "modify"):
            with open(os.path.join(self.repo, "README.md"), "a", encoding="utf-8") as f:
                f.write("changed\n")
            if verb == "stage":
                self.git("add", "README.md")
        elif verb == "untracked":
            with open(os.path.join(self.repo, "notes.txt"), "w", encoding="utf-8") as f:
                f.write("untracked\n")
        elif verb == "subdir":
            self.run_dir = os.path.join(self.repo, words[1])
            os.makedirs(self.run_dir)
            self.commit_file("in.tsv", "x\n", cwd=self.run_dir)
        elif verb == "token":
            token_path = os.path.join(self.repo, ".token")
            text = rest.split(" ", 2)[2].encode("utf-8").decode("unicode_escape")
            with open(token_path, "w", encoding="utf-8", newline="") as f:
                f.write(text)
            os.chmod(token_path, int(words[1], 8))
        elif verb in ("token-link", "token-hardlink"):
            target = os.path.join(self.root, "elsewhere")
            with open(target, "w", encoding="utf-8") as f:
                f.write("a token kept elsewhere")
            os.chmod(target, 0o600)
            (os.symlink if verb == "token-link" else os.link)(target, os.path.join(self.repo, ".token"))
        elif verb == "no-git":
            self.path = os.path.join(self.root, "empty-bin")
            os.makedirs(self.path)
        else:
            raise ValueError("unknown git_setup step: " + verb)


class Platform:
    """A Brinoc instance on 127.0.0.1 that records every request and gives one answer."""

    def __init__(self, answer):
        self.requests = []
        status, headers, body = parse_answer(answer)
        platform = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                platform.requests.append((self.command, self.path,
                                          self.headers.get("Content-Type", ""), self.rfile.read(length)))
                self.send_response(status)
                for name, value in headers:
                    self.send_header(name, value.replace("{PORT}", str(platform.port)))
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            do_GET = do_POST

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def parse_answer(answer):
    head, _, body = answer.partition(b"\n\n")
    lines = head.decode("utf-8").split("\n")
    headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:] if line]
    return int(lines[0]), headers, body


def rendered_request(request, scratch):
    method, path, content_type, body = request
    encoded_scratch = urllib.parse.quote(scratch, safe="").encode()
    return (f"{method} {path}\nContent-Type: {content_type}\n\n".encode()
            + body.replace(encoded_scratch, b"{SCRATCH}"))


def substituted(data, port, scratch):
    return data.replace(b"{PORT}", str(port).encode()).replace(b"{SCRATCH}", scratch.encode())


def run(binary, case_dir, scratch_root):
    scratch = Scratch(scratch_root)
    setup = read_optional(os.path.join(case_dir, "git_setup"), b"").decode("utf-8")
    for line in setup.splitlines():
        if line.strip():
            scratch.step(line.split(), line)
    platform = Platform(read_optional(os.path.join(case_dir, "answer"), b"200\n\nSubmission accepted"))
    try:
        with open(os.path.join(case_dir, "cmd"), encoding="utf-8") as f:
            args = [substituted(line.rstrip("\n").encode(), platform.port, scratch_root).decode()
                    for line in f if line.rstrip("\n") != ""]
        env = dict(scratch.env, PATH=scratch.path)
        proc = subprocess.run([binary] + args, cwd=scratch.run_dir, env=env,
                              input=read_optional(os.path.join(case_dir, "stdin"), b""),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    finally:
        platform.stop()

    ok = outputs_match(case_dir, proc, lambda data: substituted(data, platform.port, scratch_root))
    expected_request = read_optional(os.path.join(case_dir, "expected_request"))
    requests = [rendered_request(r, scratch_root) for r in platform.requests]
    if requests != ([expected_request] if expected_request is not None else []):
        show_diff("requests", b"\n---\n".join([expected_request or b""]), b"\n---\n".join(requests))
        ok = False
    expected_token = read_optional(os.path.join(case_dir, "expected_token_file"))
    if expected_token is not None:
        token_path = os.path.join(scratch.repo, ".token")
        actual_token = read_optional(token_path, b"<no token file>")
        if actual_token != expected_token:
            show_diff("token file", expected_token, actual_token)
            ok = False
        mode = stat.S_IMODE(os.lstat(token_path).st_mode) if os.path.exists(token_path) else None
        if mode != 0o600:
            sys.stderr.write(f"token file mode: expected 0600, got {oct(mode) if mode else None}\n")
            ok = False
    if not ok:
        sys.stderr.write("stderr was:\n" + proc.stderr.decode("utf-8", "replace"))
    return 0 if ok else 1


def main():
    binary, case_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="vantu-submit-") as scratch:
        return run(binary, case_dir, os.path.realpath(scratch))


if __name__ == "__main__":
    sys.exit(main())
