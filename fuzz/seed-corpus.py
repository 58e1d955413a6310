#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets (fuzz/corpus/<target>/) from the tests' own inputs.
Inputs a fuzz run found are kept beside these under names of their own; this script only
rewrites the seed-* files."""
import json
import os
import plistlib

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def request(main, sub, args="{}", callback_id=None):
    r = {"mainOrder": main, "subOrder": sub, "args": args}
    if callback_id is not None:
        r["callbackId"] = callback_id
    return json.dumps(r, ensure_ascii=False)


# The engine's requests, as the bridge tests and the demo session send them.
engine = {
    "echo": request("sys", "echo", "{}", "42"),
    "numeric-id": request("sys", "echo", "{}", 9007199254740993),
    "prefix-id": request("sys", "echo", "{}", "17abc"),
    "huge-id": request("sys", "echo", "{}", "18446744073709552000"),
    "unknown-main": request("nosuch", "bad", "{}", 8),
    "malformed": "{",
    "array": "[1,2]",
    "container-args": '{"mainOrder":"sys","subOrder":"args","args":{"k":"v"}}',
    "webview-show": request("webView", "show", '{"url":"https://game.example/page"}', 1),
    "login": request("kivoAcc", "login", "{}", 2),
    "pay": request("kivoPay", "pay", '{"productId":"p1","cpOrderId":"o1","money":"6"}', 3),
    "nul-in-order": '{"mainOrder":"sys\\u0000x","subOrder":"echo","callbackId":5}',
    "nul-byte": b'{"mainOrder":"sys","subOrder":"echo","callbackId":6}\0{',
    "deep-args": request("sys", "echo", "[" * 600 + "]" * 600, 9),
    "notification": request("localPush", "add", '{"title":"t","content":"c","delay":5}', 4),
}
# Every request of the demo session.
with open(os.path.join(HERE, "..", "examples", "demo-session.txt"), encoding="utf-8") as session:
    for n, line in enumerate(session):
        if line.startswith("{"):
            engine["demo-%02d" % n] = line.rstrip("\n")
for name, text in engine.items():
    put("engine_request", name, text)

# The page's requests, as the page bridge tests post them.
page = {
    "echo": '{"mainOrder":"test","subOrder":"echo","callbackId":7,"args":"{\\"a\\":1}"}',
    "object-args": '{"mainOrder":"webView","subOrder":"close","callbackId":"3","args":{"k":"v"}}',
    "no-id": '{"mainOrder":"sys","subOrder":"echo"}',
    "not-json": "hello",
    "quote": "it's a \\ back'slash\nline",
}
for name, text in page.items():
    put("page_message", name, text)

# Stored property lists: defaults, a keychain file, a failed-report store, damaged ones.
lists = {
    "defaults": {"uid": "u-1", "n": 3, "ok": True, "r": 1.5, "d": b"\x01\x02\x03", "a": ["x", 4, {"k": "v"}]},
    "nested": {"a": {"b": {"c": [[], {}, [1, [2, [3]]]]}}},
    "unicode": {"名": "参数格式有误", "e": ""},
}
for name, value in lists.items():
    put("property_list", name + ".xml", plistlib.dumps(value, fmt=plistlib.FMT_XML))
    put("property_list", name + ".bin", plistlib.dumps(value, fmt=plistlib.FMT_BINARY))
put("property_list", "nul-string.xml", b"<plist><dict><key>a</key><string>\0</string></dict></plist>")
put("property_list", "nul-key.xml", b"<plist><dict><key>a\0b</key><string>x</string></dict></plist>")
put("property_list", "nul-reference.xml", "<plist><string>a&#0;b</string></plist>")
put("property_list", "cut.xml", "<plist><array><string>x</string><integer>4</integer><dict><key>k")
put("property_list", "header-only.bin", b"bplist00\xD1")
put("property_list", "deep.xml", "<plist>" + "<array>" * 600 + "</array>" * 600 + "</plist>")
def binary_list(objects):
    """A binary list from its objects' bytes (object 0 is the top), references four bytes wide."""
    out, table = b"bplist00", b""
    for o in objects:
        table += len(out).to_bytes(4, "big")
        out += o
    offset = len(out)
    return (out + table + b"\0" * 6 + b"\x04\x04" + len(objects).to_bytes(8, "big") + (0).to_bytes(8, "big")
            + offset.to_bytes(8, "big"))


put("property_list", "deep.bin",
    binary_list([b"\xA1" + (i + 1).to_bytes(4, "big") for i in range(1999)] + [b"\xA0"]))
put("property_list", "date.xml",
    "<plist><dict><key>d</key><data>AQID</data><key>t</key><date>2001-01-01T00:00:10Z</date></dict></plist>")

# Order archives, as the archiver writes them, and damaged ones.
orders = {
    "order": {"order_id": "a", "product_id": "p1", "money": "6", "count": 1, "receipt": b"\x00\x01"},
    "list": [{"order_id": "b"}, {"order_id": "c"}],
}
for name, value in orders.items():
    archive = {"$archiver": "NSKeyedArchiver", "$version": 100000, "root": value}
    put("keyed_archive", name, plistlib.dumps(archive, fmt=plistlib.FMT_BINARY))
put("keyed_archive", "other-archiver",
    plistlib.dumps({"$archiver": "Other", "$version": 100000, "root": "x"}, fmt=plistlib.FMT_BINARY))
put("keyed_archive", "refused-class",
    plistlib.dumps({"$archiver": "NSKeyedArchiver", "$version": 100000, "root": {"b": True}},
                   fmt=plistlib.FMT_BINARY))

# The backend's replies, as kivo-sandbox and the server tests answer.
replies = {
    "ok": {"code": 0, "msg": "ok", "result": {"uid": "u-1", "token": "t"}, "timestamp": 1767225600},
    "text-code": {"code": "10101", "msg": "参数格式有误", "time": "1767225600"},
    "underscore-time": {"code": 200, "_": 1767225600123, "result": []},
    "array": [1, 2],
}
for name, value in replies.items():
    put("backend_reply", name, json.dumps(value, ensure_ascii=False))
put("backend_reply", "not-json", "<html>502</html>")
put("backend_reply", "huge-code", '{"code":18446744073709552000,"msg":null}')

# Form bodies, as the SDK's HTTP tool writes them.
forms = {
    "login": "app_id=1001&uid=u-1&token=a%2Bb%3D&sign=abc",
    "plus": "name=a+b&x=%E5%8F%82",
    "bad-escape": "a=%zz&b=%4&c=%",
    "no-equals": "flag&=v&k=",
    "repeat": "k=1&k=2",
    "json": "info=%7B%0A%20%20%22a%22%20%3A%20%22b%22%0A%7D",
}
for name, text in forms.items():
    put("form_codec", name, text)
