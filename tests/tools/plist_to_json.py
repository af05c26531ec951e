#!/usr/bin/env python3
"""Independent reader of our property lists: prints the file as JSON with typed values."""
import base64
import datetime
import json
import plistlib
import sys


def typed(v):
    if isinstance(v, bool):
        return {"bool": v}
    if isinstance(v, int):
        return {"int": v}
    if isinstance(v, float):
        return {"real": v}
    if isinstance(v, str):
        return {"string": v}
    if isinstance(v, bytes):
        return {"data": base64.b64encode(v).decode()}
    if isinstance(v, datetime.datetime):
        if v.tzinfo is None:
            v = v.replace(tzinfo=datetime.timezone.utc)
        return {"date": int(v.timestamp())}
    if isinstance(v, list):
        return {"array": [typed(x) for x in v]}
    if isinstance(v, dict):
        return {"dict": {k: typed(x) for k, x in v.items()}}
    raise TypeError(type(v))


with open(sys.argv[1], "rb") as f:
    print(json.dumps(typed(plistlib.load(f)), sort_keys=True, ensure_ascii=False))
