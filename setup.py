"""The build step of the Python package (pyproject.toml holds the rest):
CMake builds the filter and the compiled part, which go into the package
beside its Python files.  The version is project(VERSION) of CMakeLists.txt."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    match = re.search(r"project\(de4filter\s+VERSION\s+([0-9.]+)", text)
    if not match:
        sys.exit("setup.py: no project(de4filter VERSION ...) in CMakeLists.txt")
    return match.group(1)


def tool(name, package):
    path = shutil.which(name)
    if path is None:
        sys.exit(f"setup.py: building de4filter needs {name} on PATH "
                 f"(Debian: apt install {package})")
    return path


def can_make_wheels():
    """Whether setuptools has its bdist_wheel command: its own from 70.1 on,
    the wheel package's before."""
    for module in ("setuptools.command.bdist_wheel", "wheel.bdist_wheel"):
        try:
            __import__(module)
            return True
        except ImportError:
            pass
    return False


# pip asks for the metadata (dist_info) and then the wheel; without the
# command setuptools would only say "invalid command 'bdist_wheel'".
if {"dist_info", "bdist_wheel", "editable_wheel"} & set(sys.argv[1:]) and not can_make_wheels():
    sys.exit("setup.py: building de4filter needs the Python package wheel "
             "(Debian: apt install python3-wheel; a venv sees it when made with "
             "--system-site-packages)")


class CMakeBuild(build_ext):
    """Builds the targets de4filter (the filter) and de4filter_python (the
    compiled part) with CMake and Ninja, and copies both into the package:
    the compiled part loads the filter from its own directory."""

    def build_extension(self, ext):
        cmake = tool("cmake", "cmake")
        ninja = tool("ninja", "ninja-build")
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = [
            cmake, "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
            f"-DCMAKE_MAKE_PROGRAM={ninja}",
            "-DCMAKE_BUILD_TYPE=Release",
            "-DDE4_BUILD_TESTS=OFF", "-DDE4_BUILD_CLI=OFF", "-DDE4_BUILD_PYTHON=ON",
            f"-DPython_EXECUTABLE={sys.executable}",
        ]
        try:
            import pybind11
            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass  # CMake looks for pybind11 itself (pybind11-dev)
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(os.cpu_count() or 2, 6)))
        subprocess.run([cmake, "--build", str(build), "-j", jobs,
                        "--target", "de4filter", "de4filter_python"], check=True)
        compiled = pathlib.Path(self.get_ext_fullpath(ext.name))
        compiled.parent.mkdir(parents=True, exist_ok=True)
        built = build / "de4filter"
        # The files themselves: a wheel holds no links.
        shutil.copyfile(built / compiled.name, compiled)
        filters = sorted(built.glob("libde4filter.so.*"))
        if not filters:
            sys.exit(f"setup.py: the build made no libde4filter.so.N in {built}")
        for library in filters:
            shutil.copyfile(library.resolve(), compiled.parent / library.name)
            subprocess.run(["strip", "--strip-unneeded", str(compiled.parent / library.name)],
                           check=False)
        subprocess.run(["strip", "--strip-unneeded", str(compiled)], check=False)


setup(
    version=project_version(),
    ext_modules=[Extension("de4filter._de4filter", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
