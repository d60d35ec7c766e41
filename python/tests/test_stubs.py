"""The stubs (de4filter/*.pyi) against the module: the typed program that
mypy checks (typed_use.py, the ctest python_stubs) runs as it says, each
misuse mypy refuses is refused here too, and the words of each string
option and the bases of each class are the module's."""
import ast
import os
import pathlib
import re

import pytest

import de4filter
import typed_use

STUB = pathlib.Path(os.environ.get("DE4_SOURCE_ROOT", pathlib.Path(__file__).parents[2])) / \
    "python" / "de4filter" / "__init__.pyi"


def test_the_typed_use_runs_as_its_types_say(databases, tmp_path):
    pytest.importorskip("pandas")
    typed_use.use(databases, tmp_path)


@pytest.mark.parametrize("misuse", typed_use.MISUSES)
def test_each_misuse_that_the_stubs_refuse_the_module_refuses(databases, misuse):
    with pytest.raises((TypeError, ValueError)):
        misuse(databases)


def stub():
    tree = ast.parse(STUB.read_text())
    aliases = {node.targets[0].id: node.value for node in tree.body
               if isinstance(node, ast.Assign) and isinstance(node.targets[0], ast.Name)}
    return tree, aliases


def words(annotation, aliases):
    """The str literals an annotation allows, through the stub's aliases."""
    found = set()
    for node in ast.walk(annotation):
        if isinstance(node, ast.Name) and node.id in aliases:
            found |= words(aliases[node.id], aliases)
        elif isinstance(node, ast.Constant) and isinstance(node.value, str):
            found.add(node.value)
    return found


def refused_words(databases, **option):
    """The words the module's message names when it refuses `option`."""
    with pytest.raises(ValueError) as error:
        de4filter.open(databases / "KINDS.DBS", **option)
    return set(re.findall(r"'([^']*)'", str(error.value).rsplit(", not ", 1)[0]))


def test_each_string_option_takes_the_words_the_stubs_give(databases):
    tree, aliases = stub()
    opens = [node for node in tree.body if isinstance(node, ast.FunctionDef) and
             node.name == "open"]
    assert len(opens) == 2
    for overload in opens:
        given = {argument.arg: argument.annotation for argument in overload.args.kwonlyargs}
        for option in ("dates", "numbers", "date_order", "names"):
            assert words(given[option], aliases) == refused_words(databases, **{option: "?"}), \
                option
        kinds = given["types"].slice.slice.elts[1]  # Optional[Dict[key, kind]]
        assert words(kinds, aliases) == refused_words(databases, types={"CODE": "?"})


def test_the_classes_of_the_stubs_have_the_bases_of_the_module():
    tree, _ = stub()
    classes = [node for node in tree.body if isinstance(node, ast.ClassDef)]
    assert {node.name for node in classes} >= {
        name for name in de4filter.__all__ if isinstance(getattr(de4filter, name), type)}
    for node in classes:
        runtime = getattr(de4filter, node.name)
        if issubclass(runtime, BaseException):
            assert [ast.unparse(base) for base in node.bases] == [
                base.__name__ for base in runtime.__bases__], node.name
